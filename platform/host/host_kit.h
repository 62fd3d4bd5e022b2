// The kit as it is installed, or as it lies in its build tree: a kit.ini
// beside the programs (the build tree's top folder, or lib/kl570/ of the
// installation's prefix) names each program's folder on the machine, its
// binary, its read-only files and the modules it loads by name:
//
//   [Kit]
//   Data=                   the writable place (library, registry,
//                           PLAYERINFO); empty: $XDG_DATA_HOME/kl570
//   [Program Virelo]
//   Folder=C:\Program Files\Virelo
//   Binary=../../bin/Virelo
//   Source=../../share/kl570/Virelo      its read-only files ...
//   Files=config.ini;Language;Help       ... these of them
//   Modules=usb.dll=libusb-info.so;SCALINK.DLL=libscalink.so
//   [Folder System]         a folder of the machine that is no program's:
//   Folder=C:\WINDOWS\system32  the same keys but Binary
//   Modules=Scalink.dll=libscalink.so
//
// Relative paths count from the folder of kit.ini. The host machine's C:
// is a folder of the writable place; each program folder there links to
// the kit's read-only files, holds a module file ("KL570-MODULE <path>")
// for each module and a DATA\ folder of its own. So nothing of the kit
// ever writes beside its binaries, and a program finds its files as on
// Windows.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/machine.h"

namespace host {

struct KitProgram {
  std::string name;           // "Virelo"
  bool program = true;        // false: a [Folder] of modules and files only
  std::string windowsFolder;  // "C:\Program Files\Virelo"
  std::string binary;         // host path; empty: not built or not installed
  std::string source;         // host folder of its read-only files
  std::vector<std::string> files;
  std::vector<std::pair<std::string, std::string>> modules;  // module name, host shared object
};

struct Kit {
  std::string folder;      // where kit.ini is
  std::string dataFolder;  // the writable place; empty: the user's
  std::vector<KitProgram> programs;
};

// The kit.ini of the folder `from`, of one above it, or of lib/kl570/
// beside one of them.
std::optional<Kit> FindKit(const std::string& from);
std::optional<Kit> ReadKit(const std::string& kitIni);

// The kit of the running program.
std::optional<Kit> RunningKit();

// Lays out each program folder under the host folder of C:. A link or
// module file that names another file is renewed; a file someone put in
// its place (an update) is left alone.
void PrepareProgramFolders(const Kit& kit, const std::string& driveC);

// The programs as the machine lists them: "C:\Program Files\Virelo\Virelo.exe"
// (not the [Folder] sections).
std::vector<win::ProgramEntry> KitProgramEntries(const Kit& kit);

}  // namespace host
