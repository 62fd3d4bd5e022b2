// A simulated machine with a virtual CD drive holding a made disc, and the
// ASPI manager the CD module finds there:
//
//   Xp            Scalink (NT mode) in the folder that HKLM
//                 Software\Lumea\Shared "PyxaAPI" names
//   NinetyEight   Scalink as cd98.dll in the system folder (its own driver)
//   SystemAspi98  nothing of ours: the system folder's Scalink.dll, the
//                 operating system's own ASPI manager
//
// The process is the music manager on the machine, with mp3enc.dll in its
// program folder C:\Program Files\Virelo\. Scalink takes the machine's
// devices once per process, so a test uses one such machine.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/devices/cdrom/virtual_cd_drive.h"
#include "platform/testing/temp_machine.h"

namespace cdtest {

enum class Manager { Xp, NinetyEight, SystemAspi98, None };

class CdMachine {
 public:
  explicit CdMachine(Manager manager = Manager::Xp, std::vector<double> seconds = {2.0, 3.0, 1.0},
                     bool dataTrack = false);
  ~CdMachine();

  kltest::TempMachine& machine() { return *machine_; }
  const std::string& discFolder() const { return discFolder_; }
  std::shared_ptr<devices::VirtualCdDrive> drive() const { return drive_; }
  void knob(const std::string& name, const std::string& value);
  // The bytes of a made track's audio (without the WAV header).
  std::vector<std::uint8_t> trackAudio(int track) const;

 private:
  std::unique_ptr<kltest::TempMachine> machine_;
  std::string discFolder_;
  std::shared_ptr<devices::VirtualCdDrive> drive_;
};

// Writes a "KL570-MODULE" file for a built library at a Windows path.
void InstallModuleAt(const std::string& windowsPath, const std::string& sharedObject);

inline const std::string kVireloFolder = "C:\\Program Files\\Virelo\\";

}  // namespace cdtest
