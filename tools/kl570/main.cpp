// kl570: the kit's command-line companion. A thin shell over the code the
// programs use, for scripting, tests and people.
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/win/machine.h"
#include "tools/kl570/commands.h"

namespace {

const char kHelp[] =
    "usage: kl570 [--machine DIR] COMMAND ...\n"
    "\n"
    "  machine init DIR [--os 95|98|me|nt4|2000|xp] [--lang HEX] [--codepage CP]\n"
    "                   [--aspi driver|system]\n"
    "                          build a simulated machine with the kit installed (on 9x the\n"
    "                          ASPI layer uses its own driver, or the system's manager)\n"
    "  machine show [--json]   settings and drive map of the machine\n"
    "  machine devices [--json]\n"
    "                          the device tree: each device's ids, class, driver key and service\n"
    "  machine services [--json]\n"
    "                          the services (NT family): state, start, type, the file each loads\n"
    "  machine add-legacy-player INDEX\n"
    "                          install an older player of Pellion's table (0 to 37): its uninstall\n"
    "                          entry, settings, folders, start menu, drivers and device entries\n"
    "  library add PATH...     add music files (or folders of them) to the PC library\n"
    "  library remove PATH...  remove songs from the PC library\n"
    "  library show [--json]   the PC library: songs, user lists and groups\n"
    "  lst dump FILE [--json]  decode a VIRELO.LST list file\n"
    "  m3u read FILE           the paths an M3U list names\n"
    "  attrib WINPATH...       file attributes as the letters R H S A\n"
    "  make-mp3 PATH [--seconds S] [--bitrate KBPS] [--rate HZ] [--vbr]\n"
    "           [--title T] [--artist A] [--album B] [--genre N]\n"
    "                          write a tone as an MP3 file with tags\n"
    "  fw make-components DIR [--product 1.2.3] [--component 4.5.6]\n"
    "                          write the four firmware component files\n"
    "  fw probe [--json] [--firmware DIR]\n"
    "                          find the player as the updater does: chip, media table,\n"
    "                          current and upgrade versions (exit 1 when it is absent)\n"
    "  vplayer add [--kind disk|flash] [--size 64M] [--mode msc|recovery] [--letter E]\n"
    "              [--firmware 1.0.0] [USB options]\n"
    "                          put a virtual player into the simulated machine (disk: a data\n"
    "                          drive above 512 MiB, learnt as HARDDISK; flash: at most 512 MiB)\n"
    "  vplayer show [--json] [--player N]\n"
    "                          its mode, drive letter, media table and knobs\n"
    "  vplayer set KNOB VALUE [--player N]\n"
    "                          set a fault knob (or mode msc|recovery, vanished 0|1)\n"
    "  vplayer plug|unplug [--player N]\n"
    "                          plug the player in or pull it out (its drive letter comes and goes)\n"
    "  player detect [--json]  find the player as the music manager does (learning a new one)\n"
    "                          and print its information (exit 1 when none is attached)\n"
    "  player show [--json]    the player's songs, user lists, groups and recordings\n"
    "  player download [--list NAME] (--all | --lists | --list-of NAME | SONG...) [--yes|--no]\n"
    "                          copy PC songs (and their lyric files) onto the detected player\n"
    "  player add-files [--list NAME] PATH... [--yes|--no]\n"
    "                          copy music files (or folders of them) onto the player\n"
    "  player delete (--all | --list NAME | SONG...) [--yes|--no]\n"
    "                          delete songs (or lists, or everything) on the player\n"
    "  player upload-recordings FOLDER\n"
    "                          copy the player's recordings into a PC folder\n"
    "  usb list [--json]       the USB disk records usb.dll returns now\n"
    "  usb add-disk [--size 256M] [--letter E | --no-letter] [USB options]\n"
    "                          put a plain USB disk (no player) into the simulated machine\n"
    "  playerinfo lookup [--vid HEX --pid HEX] [--json]\n"
    "                          the player database PLAYERINFO: one pair as the music manager and\n"
    "                          the disk checker find it, or every attached USB disk with its button\n"
    "  playerinfo add [--disk N | --vid HEX --pid HEX]\n"
    "                          add an attached USB disk to PLAYERINFO as the disk checker does\n"
    "  playerinfo remove (--disk N | --vid HEX --pid HEX)\n"
    "                          take its record out, with everything up to the next VID line\n"
    "  pellion EXPORT ARGS... [--json]\n"
    "                          load Pellion as an installer does and call one export; prints the\n"
    "                          result and the debugger output (kl570 pellion lists the exports)\n"
    "  vcd make-disc DIR [--tracks 3] [--seconds 5,7,4] [--data-track]\n"
    "                          write a disc file with generated audio (tones) into DIR\n"
    "  vcd add DISC [--letter F]\n"
    "                          put a virtual CD drive holding that disc into the simulated machine\n"
    "  vcd show [--json] [--drive N]\n"
    "                          its tray, disc, tracks and knobs\n"
    "  vcd eject|load [--drive N]\n"
    "                          open or close its tray\n"
    "  vcd set KNOB VALUE [--drive N]\n"
    "                          jitter SAMPLES, read-errors LBA[-LBA],... | off, delay-ms MS, not-ready 0|1\n"
    "  cd drives [--json]      the CD drives the music manager finds, with their state\n"
    "  cd toc [--json] [--drive N]\n"
    "                          the disc's table of contents with the track boundaries\n"
    "  cd discid [--drive N]   its freedb disc ID, length and query\n"
    "  cd lookup [--server HOST[:PORT]]\n"
    "                          ask freedb for the disc's names (exit 1 when it names none)\n"
    "  cd rip (--wav | --mp3 [--bitrate N]) [--tracks 1,3] [--folder DIR] [--album NAME]\n"
    "         [--library [--list]] [--lookup [--server HOST[:PORT]]] [--yes|--no]\n"
    "                          extract tracks to files (C:\\CD\\<album>\\ by default); MP3 files may\n"
    "                          go into the PC library and a list named after the album\n"
    "  cd play TRACK | cd stop analogue play of a track, and its end\n"
    "  cd install              on this computer: put Scalink and mp3enc.dll where the CD\n"
    "                          commands find them (see the README for a real drive)\n"
    "  play PATH... | play --cd TRACK [--drive N]  [--seek MS] [--repeat 0|1|2] [--shuffle]\n"
    "       [--seconds S] [--record WAV]\n"
    "                          play music files (a folder: the songs under it) or a CD track\n"
    "                          through the music manager's player, with position and lyrics;\n"
    "                          keys: space pause, n next, p previous, left/right seek 5 s,\n"
    "                          up/down volume, q quit; --seconds stops after that much play,\n"
    "                          --record writes what the simulated sound card plays to a WAV file\n"
    "  lrc line FILE MS [--json]\n"
    "                          the lyric line the player shows at a position (ms)\n"
    "  lrc dump FILE [--json]  the lyric file's lines with their times, and its offset\n"
    "\n"
    "USB options: --vid HEX --pid HEX --manufacturer T --usb-name T --description T\n"
    "             --scsi-vendor T --scsi-product T --scsi-revision T\n"
    "PATH is a host path or a Windows path of the machine (C:\\...).\n"
    "The machine is --machine DIR, else $KL570_MACHINE, else this computer.\n";

}  // namespace

int main(int argc, char** argv) {
  static const std::set<std::string> valued = {"machine", "os",    "lang",   "codepage", "seconds",
                                               "bitrate", "rate",  "title",  "artist",   "album",
                                               "genre",   "list",  "frequency", "product", "component", "firmware",
                                               "size",    "mode",  "letter", "player", "aspi", "list-of", "kind", "vid", "pid", "manufacturer", "usb-name", "description", "scsi-vendor", "scsi-product", "scsi-revision", "disk",
                                               "drive", "tracks", "folder", "server", "seek", "repeat", "record"};
  // `cd rip --library --list` takes --list as a plain switch; `play --cd`
  // takes a track number.
  std::set<std::string> options = valued;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--machine") {
      ++i;
      continue;
    }
    if (word.rfind("--", 0) == 0) continue;
    if (word == "cd") options.erase("list");
    if (word == "play") options.insert("cd");
    break;
  }
  kl570::CommandLine call(argc, argv, options);
  if (!call.error().empty()) return kl570::Usage(call.error());
  if (call.words().empty() || call.words()[0] == "help" || call.flag("help")) {
    std::fputs(kHelp, call.words().empty() && !call.flag("help") ? stderr : stdout);
    return call.words().empty() && !call.flag("help") ? 2 : 0;
  }
  const std::string& command = call.words()[0];
  bool makesMachine = command == "machine" && call.words().size() > 1 && call.words()[1] == "init";
  if (!makesMachine) {
    kl570::SelectMachineOf(call);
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
  if (command == "player" && kl570::IsPlayerTransfer(call)) return kl570::RunPlayerTransfer(call);
  if (command == "player") return kl570::RunPlayerDetection(call);
  if (command == "playerinfo") return kl570::RunPlayerInfo(call);
  if (command == "pellion") return kl570::RunPellion(call);
  if (command == "vcd") return kl570::RunVcd(call);
  if (command == "cd") return kl570::RunCd(call);
  if (command == "play") return kl570::RunPlay(call);
  if (command == "lrc") return kl570::RunLrc(call);
  return kl570::Usage("unknown command " + command);
}
