// The --json output of kl570: objects and arrays built in order through
// nlohmann-json, so the text is always valid JSON (strings that are not
// UTF-8 have their bad bytes replaced, numbers that are not finite are
// null).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kl570 {

class JsonWriter {
 public:
  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();
  JsonWriter& key(const std::string& name);
  JsonWriter& value(const std::string& text);
  JsonWriter& value(const char* text) { return value(std::string(text)); }
  JsonWriter& value(std::int64_t number);
  JsonWriter& value(int number) { return value(static_cast<std::int64_t>(number)); }
  JsonWriter& value(unsigned number) { return value(static_cast<std::int64_t>(number)); }
  JsonWriter& value(std::uint64_t number);
  JsonWriter& value(double number);
  JsonWriter& value(bool flag);
  JsonWriter& null();

  std::string text() const;

 private:
  // Puts `item` where the writer stands and returns it where it landed.
  nlohmann::ordered_json& place(nlohmann::ordered_json item);
  nlohmann::ordered_json root_;
  std::vector<nlohmann::ordered_json*> open_;  // the containers being filled
  std::string key_;
};

}  // namespace kl570
