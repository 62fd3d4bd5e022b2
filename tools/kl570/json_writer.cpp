/*
 * JsonWriter builds a single nlohmann::ordered_json tree in call order and prints it compactly.
 * place() drops each new item into the innermost open container, which is the last pointer in
 * open_. An array item is appended, and an object item lands under the most recent key(). The
 * begin calls push the new container onto open_ and the end calls pop it, so text() shows the
 * nesting the calls made.
 */
#include "tools/kl570/json_writer.h"

#include <cmath>

namespace kl570 {

nlohmann::ordered_json& JsonWriter::place(nlohmann::ordered_json item) {
  // With nothing open, the item becomes the whole document and replaces any earlier root.
  if (open_.empty()) {
    root_ = std::move(item);
    return root_;
  }
  nlohmann::ordered_json& container = *open_.back();
  if (container.is_array()) {
    container.push_back(std::move(item));
    return container.back();
  }
  // key_ is read here and never cleared. Two values after one key() land in the same slot, and the
  // second replaces the first.
  nlohmann::ordered_json& slot = container[key_];
  slot = std::move(item);
  return slot;
}

JsonWriter& JsonWriter::beginObject() {
  open_.push_back(&place(nlohmann::ordered_json::object()));
  return *this;
}

JsonWriter& JsonWriter::endObject() {
  // Ending with nothing open does nothing. Objects and arrays share one pop, so a mismatched end
  // still closes the innermost container.
  if (!open_.empty()) open_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::beginArray() {
  open_.push_back(&place(nlohmann::ordered_json::array()));
  return *this;
}

JsonWriter& JsonWriter::endArray() { return endObject(); }

JsonWriter& JsonWriter::key(const std::string& name) {
  key_ = name;
  return *this;
}

JsonWriter& JsonWriter::value(const std::string& text) {
  place(text);
  return *this;
}

JsonWriter& JsonWriter::value(std::int64_t number) {
  place(number);
  return *this;
}

JsonWriter& JsonWriter::value(std::uint64_t number) {
  place(number);
  return *this;
}

JsonWriter& JsonWriter::value(double number) {
  // JSON has no NaN or infinity, so such a number is written as null.
  if (std::isfinite(number))
    place(number);
  else
    place(nullptr);
  return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
  place(flag);
  return *this;
}

JsonWriter& JsonWriter::null() {
  place(nullptr);
  return *this;
}

std::string JsonWriter::text() const {
  // Uses compact output (-1), and bytes that are not UTF-8 become U+FFFD instead of throwing. An
  // unused writer prints "null".
  return root_.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace kl570
