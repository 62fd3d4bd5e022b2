/*
 * Reads a sysfs tree and mountinfo text from whatever root the caller passes. SCSI devices are
 * listed from class/scsi_device entries named H:C:T:L and sorted. Class links are resolved to
 * their real folders to find a partition's disk or a device's USB ancestor. Each mountinfo line is
 * split around its lone "-" separator. Filesystem calls take error codes, so missing files and
 * folders give empty fields or lists rather than exceptions.
 */
#include "platform/host/sysfs_scsi.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

namespace host {
namespace {

namespace fs = std::filesystem;

std::string firstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// Undoes three-digit octal escapes whose first digit is 0 to 3, so the value fits a byte: "\040"
// becomes a space (4*8 = 32). A backslash not followed by such digits is kept as it is.
std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
        s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::vector<SysfsScsiDevice> ScanSysfsScsi(const std::string& sysfsRoot) {
  std::vector<SysfsScsiDevice> out;
  std::error_code ec;
  fs::path devices = fs::path(sysfsRoot) / "class" / "scsi_device";
  for (const auto& entry : fs::directory_iterator(devices, ec)) {
    SysfsScsiDevice d;
    std::string name = entry.path().filename().string();
    // Entries whose name is not four colon-separated numbers are skipped.
    if (std::sscanf(name.c_str(), "%u:%u:%u:%u", &d.host, &d.channel, &d.target, &d.lun) != 4) continue;
    fs::path dev = entry.path() / "device";
    std::string type = firstLine(dev / "type");
    d.type = static_cast<unsigned>(std::strtoul(type.c_str(), nullptr, 10));
    d.vendor = firstLine(dev / "vendor");
    d.model = firstLine(dev / "model");
    d.rev = firstLine(dev / "rev");
    std::error_code blockError;
    // Takes the first name under device/block, if any; with several, directory order decides.
    for (const auto& block : fs::directory_iterator(dev / "block", blockError)) {
      d.blockName = block.path().filename().string();
      break;
    }
    d.driver = firstLine(fs::path(sysfsRoot) / "class" / "scsi_host" / ("host" + std::to_string(d.host)) / "proc_name");
    out.push_back(std::move(d));
  }
  std::sort(out.begin(), out.end(), [](const SysfsScsiDevice& a, const SysfsScsiDevice& b) {
    return std::tie(a.host, a.channel, a.target, a.lun) < std::tie(b.host, b.channel, b.target, b.lun);
  });
  return out;
}

std::string WholeDiskOf(const std::string& sysfsRoot, const std::string& blockName) {
  std::error_code ec;
  fs::path link = fs::path(sysfsRoot) / "class" / "block" / blockName;
  // A name with no partition file, or one sysfs does not list, is its own disk.
  if (!fs::exists(link / "partition", ec)) return blockName;
  fs::path real = fs::canonical(link, ec);
  if (ec) return blockName;
  // A partition's real folder sits inside its disk's folder, so the parent's name is the disk.
  return real.parent_path().filename().string();
}

std::string UsbDeviceFolderOf(const std::string& sysfsRoot, const std::string& hctl) {
  std::error_code ec;
  fs::path root = fs::canonical(sysfsRoot, ec);
  if (ec) return {};
  fs::path p = fs::canonical(fs::path(sysfsRoot) / "class/scsi_device" / hctl / "device", ec);
  if (ec) return {};
  // Walks up from the device's real folder, stopping at the sysfs root or the filesystem root. It
  // returns the first ancestor that holds idVendor.
  for (; p.has_relative_path() && p != root && p != p.parent_path(); p = p.parent_path())
    if (fs::exists(p / "idVendor", ec)) return p.string();
  return {};
}

std::vector<MountEntry> ReadMountInfo(const std::string& file) {
  std::vector<MountEntry> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    auto dash = std::find(f.begin(), f.end(), "-");
    // A line needs the fixed fields plus at least the type and source after the dash; other lines
    // are skipped.
    if (f.size() < 5 || dash == f.end() || std::distance(dash, f.end()) < 3) continue;
    std::string super = std::distance(dash, f.end()) > 3 ? *(dash + 3) : std::string();
    // Field 4 is the mount point, field 2 the device number and field 5 the mount options. The
    // type and source follow the dash, and the super options come third after it.
    out.push_back(MountEntry{unescape(*(dash + 2)), unescape(f[4]), f[2], unescape(*(dash + 1)), f[5], super});
  }
  return out;
}

}  // namespace host
