// Puts the kit on a simulated machine: the music manager's folder under
// C:\Program Files\Virelo\ with config.ini, the language and help files
// and the DATA\ folder, the firmware updater's folder with the ASPI layer
// it loads, and the programs listed in machine.ini.
#pragma once

#include <string>

#include "platform/sim/machine_builder.h"

namespace kl570 {

inline constexpr const char* kVireloFolder = "C:\\Program Files\\Virelo\\";
inline constexpr const char* kPendrelFolder = "C:\\Program Files\\Pendrel\\";

// A file of the build beside this tool ("driverinst/libpellion.so"), or
// "" when it was not built.
std::string BuiltFile(const std::string& relative);

// The programs of the kit as the machine lists them.
void AddKitPrograms(sim::MachineSpec& spec);
// Copies the shipped files into the selected machine, with usb.dll and
// mp3enc.dll (module lines naming the built libraries) beside the music
// manager and the disk checker. false with a message.
bool InstallVireloFiles(std::string* error);
// The ASPI layer where the music manager's CD module finds it last: the
// folder that HKLM "Software\Lumea\Shared" "PyxaAPI" names holds
// Scalink.dll. On any machine, this computer too. false with a message.
bool InstallCdAspi(std::string* error);
// What `kl570 cd install` puts on this computer for the CD commands: the
// ASPI layer as above, and mp3enc.dll beside the running program.
bool InstallCdOnThisComputer(std::string* error);
inline constexpr const char* kSharedAspiFolder = "C:\\Program Files\\Common Files\\Lumea";
// Puts SCALINK.DLL (a module line naming the built layer) in the updater's
// folder. false with a message when the layer was not built.
bool InstallPendrelFiles(std::string* error);

}  // namespace kl570
