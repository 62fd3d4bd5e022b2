// The subcommands of kl570. Each takes the parsed call (the command's words
// and then its arguments) and returns the process exit code. What a command
// takes is declared in its row of command_syntax.cpp, which the parser,
// the help and the shell completion are made from.
#pragma once

#include <string>
#include <vector>

#include "tools/kl570/command_line.h"

namespace kl570 {

int RunMachine(const CommandLine& call);   // machine init | show
int RunLibrary(const CommandLine& call);   // library add | remove | show
int RunLst(const CommandLine& call);       // lst dump
int RunM3u(const CommandLine& call);       // m3u read
int RunAttrib(const CommandLine& call);    // attrib
int RunMakeMp3(const CommandLine& call);   // make-mp3
int RunFw(const CommandLine& call);        // fw make-components | probe
int RunVplayer(const CommandLine& call);   // vplayer add | show | set | plug | unplug
int RunUsb(const CommandLine& call);       // usb list | add-disk
// player download | add-files | delete | upload-recordings
bool IsPlayerTransfer(const CommandLine& call);
int RunPlayerTransfer(const CommandLine& call);
int RunPlayerDetection(const CommandLine& call);  // player detect | show
int RunPlayerInfo(const CommandLine& call);       // playerinfo lookup | add | remove
int RunPellion(const CommandLine& call);          // pellion EXPORT ARGS...
int RunVcd(const CommandLine& call);              // vcd add | show | eject | load | set | make-disc
int RunCd(const CommandLine& call);               // cd drives | toc | discid | lookup | rip | play | stop
int RunCdRip(const CommandLine& call);            // cd rip
int RunPlay(const CommandLine& call);             // play PATH... | --cd TRACK
int RunLrc(const CommandLine& call);              // lrc line | dump

// Selects the machine named by --machine (else KL570_MACHINE, else the host).
void SelectMachineOf(const CommandLine& call);
// A path as the user gave it (UTF-8): a Windows path ("C:\...", "\\...")
// in the machine's code page, anything else a host path turned into its
// Windows path.
std::string WindowsPathArgument(const std::string& path);
// True when a host path lies inside the folder of the simulated machine in
// use (false on the host).
bool InsideSimulatedMachine(const std::string& hostPath);
// Prints a message to stderr and returns the exit code 1 (usage 2).
int Fail(const std::string& message);
int Usage(const std::string& message);
// Text of the machine's code page, for the terminal.
std::string ForTerminal(const std::string& ansi);
// The music files a Windows path names: the file itself, or the mp3 and
// wma files under a folder.
std::vector<std::string> MusicFilesOf(const std::string& path);

}  // namespace kl570
