// The words of one kl570 call as the parser took them: the command's words
// and arguments, its switches, and its options with their values.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kl570 {

class CommandLine {
 public:
  CommandLine() = default;
  CommandLine(std::vector<std::string> words, std::set<std::string> flags, std::map<std::string, std::string> values)
      : words_(std::move(words)), flags_(std::move(flags)), values_(std::move(values)) {}

  // The command's words ("library", "add"), then its arguments.
  const std::vector<std::string>& words() const { return words_; }
  bool flag(const std::string& name) const { return flags_.count(name) != 0; }
  std::optional<std::string> value(const std::string& name) const;

 private:
  std::vector<std::string> words_;
  std::set<std::string> flags_;
  std::map<std::string, std::string> values_;
};

}  // namespace kl570
