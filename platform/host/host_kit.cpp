/*
 * Reads kit.ini into a Kit, looking for it from the running binary's folder upward. It then lays
 * out each program's folder under C:'s host folder: links to the read-only files, one-line module
 * files and, for programs, a DATA folder. ReadKit resolves every relative path against kit.ini's
 * folder, so later steps use host paths as they are. Sections whose Folder= has no drive letter
 * are dropped here and never reach PrepareProgramFolders or KitProgramEntries.
 */
#include "platform/host/host_kit.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win/ini_document.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Empty parts are dropped, so "a;;b;" gives just a and b.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator))
    if (!part.empty()) out.push_back(part);
  return out;
}

std::string absolute(const std::string& base, const std::string& path) {
  // An empty path stays empty, which marks an unset key, rather than turning into the base folder.
  if (path.empty()) return path;
  fs::path p(path);
  // For example, base /opt/kit with ../../bin/Virelo gives /bin/Virelo.
  return (p.is_absolute() ? p : fs::path(base) / p).lexically_normal().string();
}

// The host folder of a program folder under C:'s host folder.
fs::path hostFolderOf(const std::string& driveC, const std::string& windowsFolder) {
  fs::path out(driveC);
  // Drops the "C:" drive. For example, C:\Program Files\Virelo under /d/drive_c becomes
  // /d/drive_c/Program Files/Virelo, and doubled backslashes add no empty components.
  std::string rest = windowsFolder.size() > 2 && windowsFolder[1] == ':' ? windowsFolder.substr(2) : windowsFolder;
  for (const std::string& part : split(rest, '\\')) out /= part;
  return out;
}

void writeIfDifferent(const fs::path& file, const std::string& text) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream now;
  now << in.rdbuf();
  // A file that already holds this text is not rewritten. A missing file leaves the stream failed,
  // so it is written.
  if (in && now.str() == text) return;
  std::error_code ec;
  // The text is written beside the file and renamed over it, so readers see either the old text or
  // the new one.
  fs::path temporary = file.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // If the write fails, the old file stays and the .new file is left behind.
    if (!out.flush()) return;
  }
  fs::rename(temporary, file, ec);
}

void linkTo(const fs::path& link, const fs::path& target) {
  std::error_code ec;
  fs::file_status st = fs::symlink_status(link, ec);
  if (fs::is_symlink(st)) {
    // A link that already names the target is kept as it is.
    if (fs::read_symlink(link, ec) == target) return;
    fs::remove(link, ec);
  } else if (fs::exists(st)) {
    return;  // a real file: the user's (or an update's) own
  }
  fs::create_symlink(target, link, ec);
}

}  // namespace

std::optional<Kit> ReadKit(const std::string& kitIni) {
  std::ifstream in(kitIni, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  win::IniDocument ini;
  ini.parse(text.str());
  Kit kit;
  kit.folder = fs::path(kitIni).parent_path().string();
  kit.dataFolder = absolute(kit.folder, ini.value("Kit", "Data").value_or(""));
  for (const std::string& section : ini.sectionNames()) {
    // Something must follow the prefix, so a section named just "Program " is skipped.
    bool program = section.rfind("Program ", 0) == 0 && section.size() > 8;
    bool folder = section.rfind("Folder ", 0) == 0 && section.size() > 7;
    if (!program && !folder) continue;
    KitProgram p;
    p.program = program;
    p.name = section.substr(program ? 8 : 7);
    p.windowsFolder = ini.value(section, "Folder").value_or("");
    while (!p.windowsFolder.empty() && p.windowsFolder.back() == '\\') p.windowsFolder.pop_back();
    // A drive letter and at least one character after it are needed. "C:\" trims to "C:" and is
    // skipped.
    if (p.windowsFolder.size() < 3 || p.windowsFolder[1] != ':') continue;
    if (program) p.binary = absolute(kit.folder, ini.value(section, "Binary").value_or(""));
    p.source = absolute(kit.folder, ini.value(section, "Source").value_or(""));
    p.files = split(ini.value(section, "Files").value_or(""), ';');
    for (const std::string& m : split(ini.value(section, "Modules").value_or(""), ';')) {
      std::size_t eq = m.find('=');
      // A module entry without '=' or with an empty module name is skipped.
      if (eq == std::string::npos || eq == 0) continue;
      p.modules.emplace_back(m.substr(0, eq), absolute(kit.folder, m.substr(eq + 1)));
    }
    kit.programs.push_back(std::move(p));
  }
  return kit;
}

std::optional<Kit> FindKit(const std::string& from) {
  std::error_code ec;
  fs::path folder(from);
  // Looks in from and at most three parents, and stops early at the root.
  for (int up = 0; up < 4 && !folder.empty(); ++up, folder = folder.parent_path()) {
    for (const fs::path& candidate : {folder / "kit.ini", folder / "lib" / "kl570" / "kit.ini"})
      if (fs::is_regular_file(candidate, ec)) return ReadKit(candidate.string());
    if (folder == folder.parent_path()) break;
  }
  return std::nullopt;
}

std::optional<Kit> RunningKit() {
  std::error_code ec;
  // The kit is looked for beside the executable's own path, not the folder it was started from.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return FindKit(self.parent_path().string());
}

void PrepareProgramFolders(const Kit& kit, const std::string& driveC) {
  std::error_code ec;
  for (const KitProgram& p : kit.programs) {
    fs::path folder = hostFolderOf(driveC, p.windowsFolder);
    // A program folder gets its DATA subfolder; a [Folder] section gets only the folder itself.
    fs::create_directories(p.program ? folder / "DATA" : folder, ec);
    for (const std::string& file : p.files)
      if (!p.source.empty() && fs::exists(fs::path(p.source) / file, ec)) linkTo(folder / file, fs::path(p.source) / file);
    for (const auto& [name, sharedObject] : p.modules)
      if (fs::is_regular_file(sharedObject, ec)) writeIfDifferent(folder / name, "KL570-MODULE " + sharedObject + "\r\n");
  }
}

std::vector<win::ProgramEntry> KitProgramEntries(const Kit& kit) {
  std::vector<win::ProgramEntry> out;
  for (const KitProgram& p : kit.programs)
    if (p.program) out.push_back({p.name, p.windowsFolder + "\\" + p.name + ".exe", p.binary});
  return out;
}

}  // namespace host
