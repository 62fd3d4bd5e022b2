/*
 * Installs the kit onto the machine that win::HostPathOf maps Windows paths to. It copies shipped
 * data from KL570_KIT_DATA or the compiled-in folder. In place of each DLL it writes a one-line
 * "KL570-MODULE" text file naming a shared library from the build tree beside this executable.
 * BuiltFile finds those libraries, and required() adds a message when one is missing. Every
 * installer returns false and fills the optional error string on failure. InstallCdOnThisComputer
 * stops if InstallCdAspi fails.
 */
#include "tools/kl570/kit_install.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "music/core/file_utils.h"
#include "platform/win/machine.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"

namespace kl570 {
namespace {

std::string kitDataFolder() {
  const char* env = std::getenv("KL570_KIT_DATA");
  // A variable that is set but empty also falls back to the compiled-in folder.
  return env && *env ? env : KL570_KIT_DATA_DIR;
}

// Writes a "KL570-MODULE <host path>" file, which LoadLibraryA follows.
bool writeModuleFile(const std::filesystem::path& file, const std::string& sharedObject, std::string* error) {
  // An open failure sets the stream's fail state, so it surfaces at the flush check below. trunc
  // replaces an older module file.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << "KL570-MODULE " << sharedObject << "\r\n";
  if (!out.flush()) {
    if (error) *error = "cannot write " + file.string();
    return false;
  }
  return true;
}

// A built file the kit installs, or "" with the message.
std::string required(const std::string& relative, const std::string& what, std::string* error) {
  std::string file = BuiltFile(relative);
  // Each missing file overwrites the message, so after several calls the error names the last
  // missing one.
  if (file.empty() && error) *error = what + " (" + relative + ") is not built beside kl570";
  return file;
}

}  // namespace

std::string BuiltFile(const std::string& relative) {
  std::error_code ec;
  // Reading /proc/self/exe makes this depend on Linux procfs. On any failure the result is "".
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  // Three parent_path calls climb from the executable file to the build root. For example,
  // /b/tools/kl570/kl570 gives /b, and "music/Virelo" becomes /b/music/Virelo.
  std::filesystem::path candidate = self.parent_path().parent_path().parent_path() / relative;
  return std::filesystem::exists(candidate, ec) ? candidate.string() : std::string();
}

void AddKitPrograms(sim::MachineSpec& spec) {
  std::string folder = kVireloFolder;
  // The third value is BuiltFile's result, so it is empty for a program that was not built.
  spec.programs.push_back({"Virelo", folder + "Virelo.exe", BuiltFile("music/Virelo")});
  spec.programs.push_back({"Agent", folder + "Agent.exe", BuiltFile("components/agent/Agent")});
  spec.programs.push_back({"Update", folder + "Update.exe", BuiltFile("update/Update")});
  spec.programs.push_back({"Drivon", folder + "Drivon.exe", BuiltFile("diskcheck/Drivon")});
  spec.programs.push_back({"Versopad", folder + "Versopad.exe", BuiltFile("components/versopad/Versopad")});
  spec.programs.push_back({"Pendrel", std::string(kPendrelFolder) + "Pendrel.exe", BuiltFile("updater/Pendrel")});
}

bool InstallVireloFiles(std::string* error) {
  namespace fs = std::filesystem;
  fs::path source = kitDataFolder();
  fs::path target = win::HostPathOf(kVireloFolder);
  std::error_code ec;
  // Each step runs only while ec is clear, and the loop breaks on the first error. The message
  // therefore reports the first failing step.
  fs::create_directories(target / "DATA", ec);
  if (!ec) fs::copy_file(source / "config.ini", target / "config.ini", fs::copy_options::overwrite_existing, ec);
  for (const char* sub : {"Language", "Help"}) {
    if (ec) break;
    fs::create_directories(target / sub, ec);
    if (!ec)
      fs::copy(source / sub, target / sub, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  }
  if (ec) {
    if (error) *error = "cannot install the kit from " + source.string() + ": " + ec.message();
    return false;
  }
  // Both lookups run before the check. If both files are missing, the message names the encoder.
  std::string usb = required("components/usb/libusb-info.so", "the USB enumeration library", error);
  std::string encoder = required("components/mp3enc/libmp3enc.so", "the MP3 encoder", error);
  if (usb.empty() || encoder.empty()) return false;
  // && stops after a failed usb.dll, so mp3enc.dll is then not written.
  return writeModuleFile(target / "usb.dll", usb, error) && writeModuleFile(target / "mp3enc.dll", encoder, error);
}

bool InstallCdAspi(std::string* error) {
  namespace fs = std::filesystem;
  std::string layer = required("aspi/libscalink.so", "the ASPI layer", error);
  if (layer.empty()) return false;
  // On this computer the shared folder is kl570's own beside its registry.
  std::string folder = kSharedAspiFolder;
  // A simulated machine keeps the fixed Common Files folder. A real computer uses $XDG_DATA_HOME,
  // or $HOME/.local/share, or /tmp/.local/share, converted back to a Windows path for the registry
  // value.
  if (!win::CurrentMachine().simulated()) {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    fs::path base = data && *data ? fs::path(data) : fs::path(home ? home : "/tmp") / ".local/share";
    folder = win::WindowsPathOf((base / "kl570" / "Lumea").string());
  }
  fs::path target = win::HostPathOf(folder);
  std::error_code ec;
  // A directory error here is not checked separately, because writeModuleFile then fails and
  // reports the path.
  fs::create_directories(target, ec);
  if (!writeModuleFile(target / "Scalink.dll", layer, error)) return false;
  win::HKEY key = nullptr;
  // The set runs only after the create succeeds. The size counts the terminating NUL, as REG_SZ
  // data expects.
  bool ok = win::RegCreateKeyExA(win::HKEY_LOCAL_MACHINE, "Software\\Lumea\\Shared", 0, nullptr, 0,
                                 win::KEY_ALL_ACCESS, nullptr, &key, nullptr) == win::ERROR_SUCCESS &&
            win::RegSetValueExA(key, "PyxaAPI", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(folder.c_str()),
                                static_cast<win::DWORD>(folder.size() + 1)) == win::ERROR_SUCCESS;
  // The key is closed whenever it was opened, even when the value could not be set.
  if (key) win::RegCloseKey(key);
  if (!ok && error) *error = "cannot write HKLM\\Software\\Lumea\\Shared";
  return ok;
}

bool InstallPendrelFiles(std::string* error) {
  namespace fs = std::filesystem;
  std::string layer = BuiltFile("aspi/libscalink.so");
  if (layer.empty()) {
    if (error) *error = "the ASPI layer (aspi/libscalink.so) is not built beside kl570";
    return false;
  }
  fs::path target = win::HostPathOf(kPendrelFolder);
  std::error_code ec;
  fs::create_directories(target, ec);
  std::ofstream out(target / "SCALINK.DLL", std::ios::binary | std::ios::trunc);
  out << "KL570-MODULE " << layer << "\r\n";
  // A failed create_directories also counts as a write failure here.
  if (ec || !out.flush()) {
    if (error) *error = "cannot write " + (target / "SCALINK.DLL").string();
    return false;
  }
  return true;
}

bool InstallCdOnThisComputer(std::string* error) {
  if (!InstallCdAspi(error)) return false;
  std::string encoder = required("components/mp3enc/libmp3enc.so", "the MP3 encoder", error);
  if (encoder.empty()) return false;
  // The file name is appended by plain concatenation to what virelo::programFolder() returns.
  return writeModuleFile(win::HostPathOf(virelo::programFolder() + "mp3enc.dll"), encoder, error);
}

}  // namespace kl570
