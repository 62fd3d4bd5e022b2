// kl570: the kit's command-line companion. A thin shell over the code the
// programs use, for scripting, tests and people.
#include <cstdio>

#include "platform/win/machine.h"
#include "tools/kl570/command_parser.h"
#include "tools/kl570/commands.h"

// Print writes the parser's text to stdout and exits 0. Refused writes it to stderr after "kl570:
// " and exits 2. Only Run goes on to a command.
int main(int argc, char** argv) {
  kl570::ParsedCall parsed = kl570::ParseCommandLine(argc, argv);
  switch (parsed.kind) {
    case kl570::ParsedCall::Kind::Print:
      std::fputs(parsed.text.c_str(), stdout);
      return 0;
    case kl570::ParsedCall::Kind::Refused:
      std::fprintf(stderr, "kl570: %s\n", parsed.text.c_str());
      return 2;
    case kl570::ParsedCall::Kind::Run: break;
  }
  const kl570::CommandLine& call = parsed.call;
  const std::string& command = call.words()[0];
  // "machine init" is the only command that skips selecting and checking a machine first.
  bool makesMachine = command == "machine" && call.words().size() > 1 && call.words()[1] == "init";
  if (!makesMachine) {
    kl570::SelectMachineOf(call);
    // Every other command stops with the selection problem before its handler runs.
    if (std::string problem = win::MachineSelectionProblem(); !problem.empty()) return kl570::Fail(problem);
  }
  if (command == "machine") return kl570::RunMachine(call);
  if (command == "library") return kl570::RunLibrary(call);
  if (command == "lst") return kl570::RunLst(call);
  if (command == "m3u") return kl570::RunM3u(call);
  if (command == "attrib") return kl570::RunAttrib(call);
  if (command == "make-mp3") return kl570::RunMakeMp3(call);
  if (command == "fw") return kl570::RunFw(call);
  if (command == "vplayer") return kl570::RunVplayer(call);
  if (command == "usb") return kl570::RunUsb(call);
  // A "player" call goes to the transfer code when IsPlayerTransfer accepts it, and to detection
  // otherwise, so this test must come first.
  if (command == "player" && kl570::IsPlayerTransfer(call)) return kl570::RunPlayerTransfer(call);
  if (command == "player") return kl570::RunPlayerDetection(call);
  if (command == "playerinfo") return kl570::RunPlayerInfo(call);
  if (command == "pellion") return kl570::RunPellion(call);
  if (command == "vcd") return kl570::RunVcd(call);
  if (command == "cd") return kl570::RunCd(call);
  if (command == "play") return kl570::RunPlay(call);
  if (command == "lrc") return kl570::RunLrc(call);
  // Reached by any command word with no handler above.
  return kl570::Fail("no handler for " + command);
}
