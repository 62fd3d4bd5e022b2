// kl570's command line read against the command table (command_syntax.h):
// every option and value checked, a misspelt command or option refused
// with what was meant, --help for every command, --version.
#pragma once

#include <string>

#include "tools/kl570/command_line.h"

namespace kl570 {

struct ParsedCall {
  enum class Kind { Run, Print, Refused };
  Kind kind = Kind::Refused;
  CommandLine call;
  std::string text;  // what to print (help, version) or the refusal's message
};

ParsedCall ParseCommandLine(int argc, const char* const* argv);

// The overview of every command, as `kl570 --help` prints it.
std::string OverviewHelp();
// A bash completion script for kl570, made from the table.
std::string BashCompletion();

}  // namespace kl570
