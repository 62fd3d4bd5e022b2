// A simulated machine with the kit installed as `kl570 machine init` puts
// it there (config.ini, language files, the programs), selected for this
// process while the object lives, and a toolkit application for the
// window tests.
#pragma once

#include <QApplication>
#include <functional>
#include <string>

namespace uitest {

QApplication& Application();

// Runs the event loop until the condition holds (true) or timeoutMs have
// passed (false); it ends as soon as the condition holds.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);

class KitMachine {
 public:
  // Windows XP in the language given ("0409" English, "0804" Chinese).
  explicit KitMachine(const std::string& language = "0409");
  ~KitMachine();
  KitMachine(const KitMachine&) = delete;
  KitMachine& operator=(const KitMachine&) = delete;

  const std::string& folder() const { return folder_; }
  // Runs kl570 on this machine while the event loop goes on; its exit
  // status (-1 when it crashed or never ended).
  int kl570(const std::string& arguments) const;
  // The same; what it printed.
  std::string kl570Output(const std::string& arguments) const;
  std::string hostPath(const std::string& windowsPath) const;
  // Puts an audio CD into a new CD drive F:, one track for each length in
  // seconds ("2,3,2"); its freedb disc id, or empty when that failed.
  std::string addAudioCd(const std::string& seconds) const;

 private:
  int runKl570(const std::string& arguments, std::string* output) const;

  std::string folder_;
};

}  // namespace uitest
