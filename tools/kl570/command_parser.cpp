/*
 * Turns argv into a ParsedCall: a command to run, text to print, or a refusal with its message.
 * "help", --version, top-level --help and "completion bash" are answered first; otherwise the
 * command is the CommandSyntaxes entry whose words begin the positional words. For ordinary
 * commands, specific checks run before CLI11 (options before the command, unknown or value-less
 * options, too many arguments). CLI11 then parses the words before any "--" with one subcommand
 * per command word, and the words after "--" are appended as arguments. Pass-through commands skip
 * those checks and pass CLI11's remaining words on, picking out only --json. The same table drives
 * the usage lines, the help pages and the bash completion script.
 */
#include "tools/kl570/command_parser.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>

#include "tools/kl570/command_syntax.h"

#ifndef KL570_VERSION
// Used only when the build does not define KL570_VERSION; --version then prints "kl570 unknown".
#define KL570_VERSION "unknown"
#endif

namespace kl570 {
namespace {

constexpr const char* kUsage = "usage: kl570 [--machine DIR] COMMAND ... (kl570 --help lists the commands)";

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  // Joins with single spaces; an empty list gives "".
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// Edits between two words, for "did you mean".
std::size_t distance(const std::string& a, const std::string& b) {
  // Levenshtein distance computed with one rolling row. During pass i, row[j] holds the distance
  // from a's first i characters to b's first j, and diagonal keeps the previous pass's value at
  // j-1. For example, "lisst" against "list" gives 1.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t up = row[j];
      // The three choices are a deletion, an insertion, or a substitution, and the substitution is
      // free when the characters match.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// " (did you mean X?)" when one of the candidates is close to what was typed.
std::string suggestion(const std::string& typed, const std::vector<std::string>& candidates) {
  const std::string* best = nullptr;
  std::size_t bestDistance = 0;
  for (const std::string& c : candidates) {
    // A candidate that starts with the typed text counts as distance 1, so "lib" can suggest
    // "library" although their edit distance is 4. Empty input falls back to the full distance. On
    // a tie the earlier candidate is kept.
    std::size_t d = c.rfind(typed, 0) == 0 && !typed.empty() ? 1 : distance(typed, c);
    if (!best || d < bestDistance) {
      best = &c;
      bestDistance = d;
    }
  }
  // A suggestion is made only within max(2, length/3) edits: a 3-letter word allows 2 edits, a
  // 9-letter word allows 3.
  if (!best || bestDistance > std::max<std::size_t>(2, typed.size() / 3)) return {};
  return " (did you mean " + *best + "?)";
}

// The words of the call without the options (and the values of the
// global --machine option), up to a "--".
std::vector<std::string> positionalWords(const std::vector<std::string>& args) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") break;
    // --machine and the word after it are skipped together; the --machine=DIR form is skipped by
    // the general option rule below.
    if (a == "--machine") {
      ++i;
      continue;
    }
    // A word starting with "-" is skipped as an option unless a digit follows, so "-5" stays
    // positional; a lone "-" also stays. Values of other options are not skipped and land among
    // the words, but commandOf compares only the leading words.
    if (a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9')) continue;
    words.push_back(a);
  }
  return words;
}

// The command whose words begin the positional words; nullptr when none.
const CommandSyntax* commandOf(const std::vector<std::string>& words) {
  // The first entry whose words form a prefix wins, so table order decides between entries that
  // share a prefix.
  for (const CommandSyntax& c : CommandSyntaxes())
    if (words.size() >= c.words.size() && std::equal(c.words.begin(), c.words.end(), words.begin())) return &c;
  return nullptr;
}

std::string usageOf(const CommandSyntax& c) {
  std::string line = "kl570 " + joined(c.words);
  if (!c.arguments.empty()) line += " " + c.arguments;
  for (const OptionSyntax& o : c.options) line += " [--" + o.name + (o.value.empty() ? "" : " " + o.value) + "]";
  return line;
}

std::string commandHelp(const CommandSyntax& c) {
  std::string text = "usage: " + usageOf(c) + "\n\n" + c.help + "\n";
  if (!c.options.empty()) text += "\noptions:\n";
  for (const OptionSyntax& o : c.options) {
    std::string left = "  --" + o.name + (o.value.empty() ? "" : " " + o.value);
    // Pads the option column to 28 characters; a longer entry gets two spaces instead.
    text += left + std::string(left.size() < 28 ? 28 - left.size() : 2, ' ') + o.help + "\n";
  }
  text += "\n  --machine DIR              the simulated machine (else $KL570_MACHINE, else this computer)\n";
  return text;
}

// The commands of a group ("kl570 vcd --help").
std::string groupHelp(const std::string& group) {
  std::string text;
  for (const CommandSyntax& c : CommandSyntaxes())
    if (c.words[0] == group) text += "  " + usageOf(c) + "\n      " + c.help + "\n";
  return text;
}

// The distinct first words in table order; they serve the unknown-command suggestions, the group
// checks and the completion script.
std::vector<std::string> firstWords() {
  std::vector<std::string> out;
  for (const CommandSyntax& c : CommandSyntaxes())
    if (std::find(out.begin(), out.end(), c.words[0]) == out.end()) out.push_back(c.words[0]);
  return out;
}

// The second words of the group's entries; a single-word entry adds nothing.
std::vector<std::string> secondWords(const std::string& group) {
  std::vector<std::string> out;
  for (const CommandSyntax& c : CommandSyntaxes())
    if (c.words[0] == group && c.words.size() > 1) out.push_back(c.words[1]);
  return out;
}

ParsedCall refused(const std::string& message) {
  ParsedCall p;
  p.kind = ParsedCall::Kind::Refused;
  p.text = message;
  return p;
}

ParsedCall printed(const std::string& text) {
  ParsedCall p;
  p.kind = ParsedCall::Kind::Print;
  p.text = text;
  return p;
}

// The refusal for a command the table has no entry for.
ParsedCall unknownCommand(const std::vector<std::string>& words) {
  // No words at all gives "a command is missing". A first word that is not a group is matched
  // against the groups. A known group with a missing or wrong second word gets its subcommands
  // listed or suggested, followed by the group's help.
  if (words.empty()) return refused(std::string("a command is missing\n") + kUsage);
  std::vector<std::string> groups = firstWords();
  if (std::find(groups.begin(), groups.end(), words[0]) == groups.end())
    return refused("unknown command " + words[0] + suggestion(words[0], groups) + "\n" + kUsage);
  std::vector<std::string> subcommands = secondWords(words[0]);
  std::string typed = words.size() > 1 ? words[1] : "";
  std::string message = typed.empty() ? words[0] + " needs one of: " + joined(subcommands)
                                      : "unknown command " + words[0] + " " + typed + suggestion(typed, subcommands);
  return refused(message + "\n" + groupHelp(words[0]));
}

ParsedCall helpFor(const std::vector<std::string>& words) {
  // "help" alone prints the overview, "help cd rip" prints the command's page, "help cd" prints
  // the group; anything else gets the unknown-command refusal.
  if (words.empty()) return printed(OverviewHelp());
  if (const CommandSyntax* c = commandOf(words)) return printed(commandHelp(*c));
  std::vector<std::string> groups = firstWords();
  if (std::find(groups.begin(), groups.end(), words[0]) != groups.end()) return printed(groupHelp(words[0]));
  return unknownCommand(words);
}

// Options the command does not take, refused with what was meant, and
// options that lack their value.
std::string unknownOption(const CommandSyntax& c, const std::vector<std::string>& args) {
  // --machine comes first, so a known option found at index k of names belongs to c.options[k-1];
  // --machine itself takes "DIR".
  std::vector<std::string> names = {"--machine"};
  for (const OptionSyntax& o : c.options) names.push_back("--" + o.name);
  auto isOption = [](const std::string& a) { return a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9'); };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") break;
    if (!isOption(a)) continue;
    // In the "--name=value" form only the name is matched, and that form already carries its
    // value.
    std::string name = a.substr(0, a.find('='));
    auto known = std::find(names.begin(), names.end(), name);
    if (known == names.end())
      return "unknown option " + name + " for kl570 " + joined(c.words) + suggestion(name, names) + "\n" +
             "usage: " + usageOf(c);
    std::string value = name == "--machine" ? "DIR" : c.options[static_cast<std::size_t>(known - names.begin()) - 1].value;
    bool takesValue = !value.empty() && a.find('=') == std::string::npos;
    // A valued option followed by nothing, or by another option, is refused. "-5" counts as a
    // value, because isOption excludes a dash followed by a digit.
    if (takesValue && (i + 1 >= args.size() || isOption(args[i + 1])))
      return "option " + name + " needs its value " + value + "\nusage: " + usageOf(c);
    if (takesValue) ++i;
  }
  return {};
}

// An option of the command given before the command's first word: only
// --machine stands there.
std::string optionBeforeCommand(const CommandSyntax& c, const std::vector<std::string>& args) {
  // Scans only up to the command's first word. --machine with its value, or --machine=..., may
  // stand there; any other word of two or more characters starting with a dash is refused, and the
  // corrected order is shown.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--" || a == c.words[0]) break;
    if (a == "--machine") {
      ++i;
      continue;
    }
    if (a.rfind("--machine=", 0) == 0 || a.size() < 2 || a[0] != '-') continue;
    return "option " + a + " comes after the command: kl570 " + joined(c.words) + " " + a + "\nusage: " + usageOf(c);
  }
  return {};
}

// More arguments than the command takes (its words and the options' values
// left out).
bool tooManyArguments(const CommandSyntax& c, const std::vector<std::string>& args) {
  // A negative maxArguments means there is no limit.
  if (c.maxArguments < 0) return false;
  std::vector<std::string> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      // Every word after "--" counts as an argument, even one that looks like an option.
      words.insert(words.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    if (a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9')) {
      // The name is cut between the leading "--" and any "=": "--bitrate=128" gives "bitrate".
      std::string name = a.substr(2, a.find('=') == std::string::npos ? std::string::npos : a.find('=') - 2);
      bool valued = name == "machine";
      for (const OptionSyntax& o : c.options) valued = valued || (o.name == name && !o.value.empty());
      // A valued option without "=" consumes the next word as its value, so that word is not
      // counted.
      if (valued && a.find('=') == std::string::npos) ++i;
      continue;
    }
    words.push_back(a);
  }
  // The command's own words count too: a two-word command with maxArguments 0 allows exactly 2
  // words.
  return words.size() > c.words.size() + static_cast<std::size_t>(c.maxArguments);
}

}  // namespace

ParsedCall ParseCommandLine(int argc, const char* const* argv) {
  // argv[0], the program name, is dropped.
  std::vector<std::string> args(argv + 1, argv + argc);
  std::vector<std::string> words = positionalWords(args);
  // Only words before the first "--" count, so a "--help" after it stays an argument.
  auto given = [&](const char* option) {
    auto end = std::find(args.begin(), args.end(), "--");
    return std::find(args.begin(), end, option) != end;
  };
  // "help" is handled before the table lookup, so "help" as the first word never reaches
  // commandOf.
  if (!words.empty() && words[0] == "help") return helpFor({words.begin() + 1, words.end()});
  // --version anywhere before "--" wins over everything except the "help" word.
  if (given("--version")) return printed(std::string("kl570 ") + KL570_VERSION + "\n");
  if (words.empty() && (given("--help") || given("-h"))) return printed(OverviewHelp());
  if (words.size() >= 2 && words[0] == "completion" && words[1] == "bash") return printed(BashCompletion());
  const CommandSyntax* command = commandOf(words);
  // With --help, an unknown or partial command still gets the group help or the overview through
  // helpFor.
  if (!command) return given("--help") || given("-h") ? helpFor(words) : unknownCommand(words);
  bool helpAsked = given("--help") || given("-h");
  if (command->passThrough) {
    // Only right after the command's name: later words are the export's.
    std::size_t at = static_cast<std::size_t>(std::find(args.begin(), args.end(), command->words.back()) - args.begin());
    helpAsked = at + 1 < args.size() && (args[at + 1] == "--help" || args[at + 1] == "-h");
  }
  if (helpAsked) return printed(commandHelp(*command));
  // Words after a "--" are arguments whatever they look like; CLI11 sees
  // what stands before it.
  std::vector<std::string> tail;
  // front keeps argv[0] because CLI11 expects the program name. Resizing to the index of "--" plus
  // one keeps argv[0] and the words before "--": for "kl570 cd rip -- x", "--" is at index 2 of
  // args, so front becomes "kl570 cd rip".
  std::vector<const char*> front(argv, argv + argc);
  if (!command->passThrough) {
    auto dash = std::find(args.begin(), args.end(), "--");
    if (dash != args.end()) {
      tail.assign(dash + 1, args.end());
      front.resize(static_cast<std::size_t>(dash - args.begin()) + 1);
    }
    if (std::string problem = optionBeforeCommand(*command, args); !problem.empty()) return refused(problem);
    if (std::string problem = unknownOption(*command, args); !problem.empty()) return refused(problem);
    if (tooManyArguments(*command, args))
      return refused("too many arguments for kl570 " + joined(command->words) + "\nusage: " + usageOf(*command));
  }

  // The parse proper, through CLI11: values, their checks and the counts.
  CLI::App app{"kl570", "kl570"};
  // Removes CLI11's built-in help flag, since help was already answered above.
  app.set_help_flag();
  // Slash-prefixed words are not taken as options, so they stay values or arguments.
  app.allow_windows_style_options(false);
  std::string machine;
  app.add_option("--machine", machine);
  CLI::App* node = &app;
  for (const std::string& w : command->words) {
    node = node->add_subcommand(w);
    node->set_help_flag();
    // --machine may stand after the command's words too; a pass-through
    // command keeps everything after its name.
    if (!command->passThrough) node->fallthrough();
  }
  std::map<std::string, std::string> values;
  std::map<std::string, bool> switches;
  std::vector<std::string> arguments;
  std::deque<CLI::Option*> options;
  if (command->passThrough) {
    // CLI11 stops at the first unrecognised word and leaves it and everything after it in
    // remaining(), which is read below.
    node->prefix_command();
  } else {
    for (const OptionSyntax& o : command->options) {
      if (o.value.empty()) {
        // Each switch is bound to a std::map element. A map keeps its elements' addresses when it
        // grows, so the bound bool stays valid.
        options.push_back(node->add_flag("--" + o.name, switches[o.name]));
        continue;
      }
      CLI::Option* opt = node->add_option("--" + o.name, values[o.name]);
      if (o.check) {
        ValueCheck check = o.check;
        // The second argument is the placeholder shown for the value. The check's string result
        // follows CLI11's rule: an empty string passes, any other string fails the parse.
        opt->check(CLI::Validator([check](std::string& text) { return check(text); }, o.value));
      }
      options.push_back(opt);
    }
    // A command taking no arguments gets no positional option, so a stray word raises CLI11's
    // ExtrasError, which is reworded below.
    if (command->maxArguments != 0) {
      CLI::Option* positional = node->add_option("arguments", arguments);
      positional->expected(0, command->maxArguments < 0 ? CLI::detail::expected_max_vector_size
                                                        : command->maxArguments);
    }
  }
  try {
    app.parse(static_cast<int>(front.size()), front.data());
  } catch (const CLI::ParseError& e) {
    std::string what = e.what();
    // ExtrasError, raised for leftover words, is reported as "too many arguments"; other parse
    // errors keep CLI11's text.
    if (e.get_name() == "ExtrasError") what = "too many arguments";
    return refused(what + " for kl570 " + joined(command->words) + "\nusage: " + usageOf(*command));
  }

  std::set<std::string> flags;
  std::map<std::string, std::string> given_values;
  if (command->passThrough) {
    for (const std::string& r : node->remaining()) {
      // --json is the only word a pass-through command takes as a switch; every other word is an
      // argument, kept in order.
      if (r == "--json") {
        flags.insert("json");
      } else {
        arguments.push_back(r);
      }
    }
  } else {
    for (const OptionSyntax& o : command->options) {
      CLI::Option* opt = node->get_option("--" + o.name);
      // Options that were not given are left out, so CommandLine::value gives nullopt for them
      // rather than their empty default.
      if (opt->count() == 0) continue;
      if (o.value.empty()) {
        flags.insert(o.name);
      } else {
        given_values[o.name] = values[o.name];
      }
    }
  }
  // Words after "--" follow the parsed arguments, and they count toward minArguments below.
  arguments.insert(arguments.end(), tail.begin(), tail.end());
  if (static_cast<int>(arguments.size()) < command->minArguments)
    return refused(joined(command->words) + " needs " + command->arguments + "\nusage: " + usageOf(*command));
  // --machine is stored like a command option; an empty value is dropped.
  if (!machine.empty()) given_values["machine"] = machine;
  std::vector<std::string> callWords = command->words;
  callWords.insert(callWords.end(), arguments.begin(), arguments.end());
  ParsedCall p;
  p.kind = ParsedCall::Kind::Run;
  p.call = CommandLine(std::move(callWords), std::move(flags), std::move(given_values));
  return p;
}

std::string OverviewHelp() {
  std::string text =
      "usage: kl570 [--machine DIR] COMMAND ...\n"
      "\n"
      "The kit's command-line companion: the simulated machine, the music library and its list\n"
      "files, the player, CDs and the firmware. `kl570 COMMAND --help` tells one command whole.\n"
      "\n";
  std::string group;
  for (const CommandSyntax& c : CommandSyntaxes()) {
    // A blank line is written whenever the first word changes, so a group forms one block only if
    // its entries are adjacent in the table.
    if (c.words[0] != group && !group.empty()) text += "\n";
    group = c.words[0];
    std::string left = "  " + joined(c.words) + (c.arguments.empty() ? "" : " " + c.arguments);
    // Pads the command column to 34 characters; a longer entry gets two spaces instead.
    text += left + std::string(left.size() < 34 ? 34 - left.size() : 2, ' ') + c.help + "\n";
  }
  text +=
      "\n"
      "  --machine DIR   the simulated machine; else $KL570_MACHINE, else this computer\n"
      "  --version       the kit's version\n"
      "  completion bash a bash completion script (source it, or put it in\n"
      "                  ~/.local/share/bash-completion/completions/kl570)\n"
      "\n"
      "PATH is a host path or a Windows path of the machine (C:\\...).\n";
  return text;
}

std::string BashCompletion() {
  // The generated function collects the non-option words, skipping --machine and its value. It
  // first matches the first two words against each command's options, then the first word alone,
  // so single-word commands get their options too. After a dash it offers those options, or the
  // global ones. In first position it offers the groups plus help and completion, in second
  // position the group's subcommands, and otherwise file names.
  std::string cases;
  std::string groups;
  for (const std::string& g : firstWords()) {
    groups += g + " ";
    std::vector<std::string> subs = secondWords(g);
    // A group with no second words gets no case here and falls through to file-name completion.
    if (!subs.empty()) cases += "      " + g + ") candidates=\"" + joined(subs) + "\" ;;\n";
  }
  std::string optionCases;
  for (const CommandSyntax& c : CommandSyntaxes()) {
    std::string opts = "--machine --help";
    for (const OptionSyntax& o : c.options) opts += " --" + o.name;
    optionCases += "    \"" + joined(c.words) + "\") opts=\"" + opts + "\" ;;\n";
  }
  return "# bash completion for kl570 (made by `kl570 completion bash`)\n"
         "_kl570() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} words=() w i\n"
         "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    w=${COMP_WORDS[i]}\n"
         "    if [[ $w == --machine ]]; then ((i++)); continue; fi\n"
         "    [[ $w == -* ]] || words+=(\"$w\")\n"
         "  done\n"
         "  local opts= candidates=\n"
         "  case \"${words[0]} ${words[1]}\" in\n" +
         optionCases +
         "  esac\n"
         "  [[ -z $opts ]] && case \"${words[0]}\" in\n" +
         optionCases +
         "  esac\n"
         "  if [[ $cur == -* ]]; then\n"
         "    candidates=${opts:---machine --help --version}\n"
         "  elif ((${#words[@]} == 0)); then\n"
         "    candidates=\"" + groups + "help completion\"\n"
         "  elif ((${#words[@]} == 1)); then\n"
         "    case \"${words[0]}\" in\n" +
         cases +
         "      *) COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
         "    esac\n"
         "  else\n"
         "    COMPREPLY=($(compgen -f -- \"$cur\")); return\n"
         "  fi\n"
         "  COMPREPLY=($(compgen -W \"$candidates\" -- \"$cur\"))\n"
         "}\n"
         "complete -F _kl570 kl570\n";
}

}  // namespace kl570
