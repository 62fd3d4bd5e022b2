// kl570 pellion EXPORT ARGS... [--json]
// Loads Pellion as an installer does (its shared object, by LoadLibraryA),
// calls one export with the given arguments and prints what it returned
// and what it wrote to the debugger output.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/modules.h"
#include "platform/win/paths.h"
#include "platform/win/system.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/json_writer.h"
#include "tools/kl570/kit_install.h"

namespace kl570 {
namespace {

// A shape is the C signature used to call an export and tells how many arguments the command
// takes. Find passes an index and a name buffer to be filled, and IndexName passes a number and a
// writable copy of the second argument.
enum class Shape { None, Text, TwoTexts, Number, TextNumber, Find, IndexName };

struct Export {
  const char* name;
  Shape shape;
  const char* arguments;  // for the usage text
};

// Names are looked up with GetProcAddress, so they must match the exports exactly. The table order
// is the order of the usage list.
const Export kExports[] = {
    {"RegisterInf", Shape::TwoTexts, "DIRECTORY\\ FILE"},
    {"UpdateInf", Shape::TwoTexts, "DIRECTORY\\ FILE"},
    {"CopyKvumsInfVIDPIDs", Shape::TwoTexts, "INF OUTPUT"},
    {"CheckServiceName", Shape::Text, "SERVICE"},
    {"InstallFilter", Shape::TwoTexts, "SERVICE DRIVERPATH"},
    {"RemoveFilter", Shape::TwoTexts, "SERVICE [UNUSED]"},
    {"FindLegacyPlayers", Shape::Find, ""},
    {"RemoveInstalledLegacyPlayer", Shape::IndexName, "INDEX DISPLAYNAME"},
    {"RemoveLegacyPlayerHook", Shape::None, ""},
    {"RemoveLegacyPlayerDrivers", Shape::None, ""},
    {"RemoveLegacyPlayerRemnants", Shape::Number, "INDEX"},
    {"RemovePlayerRemnants", Shape::Text, "PRODUCT"},
    {"RemoveDeviceForDeviceType", Shape::TextNumber, "HARDWAREIDPREFIX TYPE"},
    {"RemoveDeviceRegEntries", Shape::None, ""},
    {"RemoveVolumeRegEntries", Shape::None, ""},
};

// The debug sink appends to debugOutput under this mutex.
std::mutex debugMutex;
std::string debugOutput;

// strtol with base 0 reads decimal, "0x" hex or leading-zero octal, and the whole text must be
// used. The long is cut to an int.
bool parseInt(const std::string& text, int& out) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 0);
  if (text.empty() || *end) return false;
  out = static_cast<int>(value);
  return true;
}

// For example, "pellion CheckServiceName SERVICE", and just "pellion RemoveDeviceRegEntries" when
// there are no arguments.
std::string usageOf(const Export& e) {
  return std::string("pellion ") + e.name + (*e.arguments ? " " : "") + e.arguments;
}

}  // namespace

int RunPellion(const CommandLine& call) {
  const auto& w = call.words();
  if (w.size() < 2) {
    std::string list;
    for (const Export& e : kExports) list += "\n  " + usageOf(e);
    return Usage("pellion takes an export and its arguments:" + list);
  }
  const Export* e = nullptr;
  for (const Export& candidate : kExports)
    if (w[1] == candidate.name) e = &candidate;
  if (!e) return Usage("Pellion has no export " + w[1]);
  // The arguments as an installer hands them over: in the machine's code page, as typed.
  std::vector<std::string> args;
  // The arguments are converted to the machine's ANSI code page, while w keeps the UTF-8 words for
  // number parsing and the JSON echo.
  for (std::size_t i = 2; i < w.size(); ++i) args.push_back(win::Utf8ToAnsi(w[i]));
  // The expected count is 0 for None and Find, 1 for Text and Number, and 2 for TwoTexts,
  // TextNumber and IndexName.
  std::size_t wanted = e->shape == Shape::None || e->shape == Shape::Find     ? 0
                       : e->shape == Shape::Text || e->shape == Shape::Number ? 1
                                                                              : 2;
  // RemoveFilter may be given one argument, and text(1) then passes a null pointer as its second.
  bool optionalSecond = std::string(e->name) == "RemoveFilter" && args.size() == 1;
  if (args.size() != wanted && !optionalSecond) return Usage("usage: kl570 " + usageOf(*e));
  int number = 0;
  // Numbers are read from the original words after the count check. Number and IndexName take
  // w[2], and TextNumber takes w[3].
  if ((e->shape == Shape::Number && !parseInt(w[2], number)) ||
      ((e->shape == Shape::TextNumber) && !parseInt(w[3], number)) ||
      (e->shape == Shape::IndexName && !parseInt(w[2], number)))
    return Usage("usage: kl570 " + usageOf(*e) + " (a number where it says INDEX or TYPE)");

  SelectMachineOf(call);
  std::string library = BuiltFile("driverinst/libpellion.so");
  // An empty BuiltFile result skips loading, and the load uses the library's Windows form of the
  // path.
  win::HMODULE pellion = library.empty() ? nullptr : win::LoadLibraryA(win::WindowsPathOf(library).c_str());
  if (!pellion) return Fail("Pellion (driverinst/libpellion.so) cannot be loaded beside kl570");
  win::FARPROC entry = win::GetProcAddress(pellion, e->name);
  if (!entry) return Fail(std::string("Pellion does not export ") + e->name);
  // The sink is set after the lookup and cleared before FreeLibrary, so only output during the
  // export call is collected.
  win::SetDebugOutputSink([](const std::string& text) {
    std::lock_guard lock(debugMutex);
    debugOutput += text;
  });

  int result = 0;
  std::uint16_t index = 0;
  // A zeroed 128-byte buffer: Find fills it, and IndexName gets a copy of its second argument cut
  // to 127 characters by snprintf.
  char displayName[128] = {};
  // Gives a null pointer for any position past the given arguments.
  auto text = [&](std::size_t i) { return i < args.size() ? args[i].c_str() : nullptr; };
  switch (e->shape) {
    case Shape::None:
      result = reinterpret_cast<int (*)()>(entry)();
      break;
    case Shape::Text:
      result = reinterpret_cast<int (*)(const char*)>(entry)(text(0));
      break;
    case Shape::TwoTexts:
      result = reinterpret_cast<int (*)(const char*, const char*)>(entry)(text(0), text(1));
      break;
    case Shape::Number:
      result = reinterpret_cast<int (*)(int)>(entry)(number);
      break;
    case Shape::TextNumber:
      result = reinterpret_cast<int (*)(const char*, int)>(entry)(text(0), number);
      break;
    case Shape::Find:
      result = reinterpret_cast<int (*)(std::uint16_t*, char*)>(entry)(&index, displayName);
      break;
    case Shape::IndexName:
      std::snprintf(displayName, sizeof displayName, "%s", args[1].c_str());
      result = reinterpret_cast<int (*)(int, char*)>(entry)(number, displayName);
      break;
  }
  win::SetDebugOutputSink(nullptr);
  win::FreeLibrary(pellion);
  // A display name is reported for every IndexName call and for Find only when it returned 1.
  bool named = e->shape == Shape::IndexName || (e->shape == Shape::Find && result == 1);

  if (call.flag("json")) {
    JsonWriter j;
    j.beginObject().key("export").value(e->name).key("arguments").beginArray();
    for (std::size_t i = 2; i < w.size(); ++i) j.value(w[i]);
    // The JSON arguments echo the words as typed in UTF-8, not the converted ones passed to the
    // export.
    j.endArray().key("result").value(result).key("debugOutput").value(ForTerminal(debugOutput));
    if (e->shape == Shape::Find && result == 1) j.key("index").value(static_cast<int>(index));
    if (named) j.key("displayName").value(ForTerminal(displayName));
    j.endObject();
    std::printf("%s\n", j.text().c_str());
    return 0;
  }
  std::printf("debugger output:%s\n", debugOutput.empty() ? " none" : "");
  if (!debugOutput.empty())
    std::printf("%s%s", ForTerminal(debugOutput).c_str(), debugOutput.back() == '\n' ? "" : "\n");
  std::printf("%s returned %d\n", e->name, result);
  if (e->shape == Shape::Find && result == 1) std::printf("index %u\n", index);
  if (named) std::printf("display name \"%s\"\n", ForTerminal(displayName).c_str());
  return 0;
}

}  // namespace kl570
