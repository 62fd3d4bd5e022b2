// What every kl570 command takes: its words, its arguments and its options
// with the values they accept. The parser, the help texts and the shell
// completion are all made from this one table.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kl570 {

// Checks an option's value: an empty text when it is accepted, else what
// is wrong with it ("takes a number from 0 to 147").
using ValueCheck = std::function<std::string(const std::string&)>;

struct OptionSyntax {
  std::string name;   // without the dashes
  std::string value;  // the value's name in the help ("N"); empty for a switch
  std::string help;
  ValueCheck check;   // none: any text
};

struct CommandSyntax {
  std::vector<std::string> words;  // {"library", "add"}
  std::string arguments;           // "PATH..." as the help shows them
  int minArguments = 0;
  int maxArguments = 0;  // -1: any number
  std::vector<OptionSyntax> options;
  std::string help;
  // The words after the command go to it as they are (an export's
  // arguments may look like anything).
  bool passThrough = false;
};

const std::vector<CommandSyntax>& CommandSyntaxes();

}  // namespace kl570
