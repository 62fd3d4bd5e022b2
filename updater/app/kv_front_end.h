// What the application shows and asks through: message boxes and the two
// progress windows. The terminal front end implements it now; windows can
// take its place without touching the update sequence.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace pendrel {

class CUpdaterApp;
class KvMainDialog;
class KvRecoveryWindow;

// Message kinds of the message box.
enum KvMessageKind : int { kKvError = 0, kKvInformation = 2, kKvWarning = 3, kKvQuestion = 4 };

class KvFrontEnd {
 public:
  virtual ~KvFrontEnd() = default;

  // The message box: 1 (OK), 6 (Yes) or 7 (No). A question (kind 4) has
  // Yes and No; every other kind OK.
  virtual int ShowMessage(int kind, const std::wstring& text, const std::wstring& detail, win::HWND parent) = 0;
  // The same without a detail text.
  int ShowSimpleMessage(int kind, const std::wstring& text, win::HWND parent) {
    return ShowMessage(kind, text, std::wstring(), parent);
  }

  virtual std::unique_ptr<KvRecoveryWindow> CreateRecoveryWindow(CUpdaterApp& app) = 0;
  virtual std::unique_ptr<KvMainDialog> CreateMainDialog(CUpdaterApp& app) = 0;

  // Handles what is waiting (input, a Cancel); false once the main window
  // of the program has been destroyed.
  virtual bool PumpMessages() = 0;

  // Another instance's top-level window titled with one of these texts,
  // restored and brought to the foreground: true when one was found.
  virtual bool BringWindowForward(const std::vector<std::wstring>& titles) = 0;
};

}  // namespace pendrel
