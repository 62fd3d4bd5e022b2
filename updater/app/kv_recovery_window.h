// The recovery progress window: shown while the updater looks for the
// player (its waiting look) and while it sends the USB mass-storage
// firmware to a player in recovery mode (its downloading look). Its sink
// moves one bar; Cancel stops the search.
#pragma once

#include <cstdint>
#include <string>

#include "updater/device/kv_progress.h"

namespace pendrel {

class CUpdaterApp;

class KvRecoveryWindow : public CKvProgress {
 public:
  explicit KvRecoveryWindow(CUpdaterApp& app);

  // Creation: the Cancel text, the waiting look, the sink active.
  void Create();

  void SetTotal(std::int32_t) override {}
  void SetTask(std::int32_t, std::int32_t, std::int32_t) override {}
  void BeginTask(std::int32_t task, std::int32_t steps) override;
  void Step(std::int32_t advance) override;
  void StepTotal() override {}

  // Title 106, text 102, the animation playing, the bar hidden.
  void ShowWaiting() override;
  // Title 107, text 103, the animation stopped and hidden, the bar shown.
  void ShowDownloading();
  // The player was found: the animation stops, the bar shows.
  void StopAnimation();
  void SetText(const std::wstring& text);
  // The Cancel button.
  void OnCancel();

  virtual void Hide() = 0;

 protected:
  // What the window shows; called when it changes.
  virtual void showTitle(const std::wstring& title) = 0;
  virtual void showText(const std::wstring& text) = 0;
  virtual void showAnimation(bool playing) = 0;
  virtual void showBar(bool visible, std::int32_t position, std::int32_t range) = 0;
  virtual void showCancelText(const std::wstring& text) = 0;

  CUpdaterApp& m_app;

 private:
  bool m_barVisible = false;
  std::int32_t m_barPosition = 0;
  std::int32_t m_barRange = 0;
};

}  // namespace pendrel
