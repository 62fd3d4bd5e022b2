/*
 * Looks up an option's value; an option that was not given gives nullopt, not an empty string.
 */
#include "tools/kl570/command_line.h"

namespace kl570 {

std::optional<std::string> CommandLine::value(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

}  // namespace kl570
