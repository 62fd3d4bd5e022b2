// kl570 lrc line FILE MS [--json] | dump FILE [--json]: an LRC file as the
// music manager's lyric engine reads it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "music/playback/lyric_display.h"
#include "music/playback/lyric_engine.h"
#include "music/playback/lyric_text.h"
#include "platform/win/codepage.h"
#include "tools/kl570/commands.h"
#include "tools/kl570/json_writer.h"

namespace kl570 {
namespace {

// "m:ss.mmm" of a time tag's milliseconds.
std::string TagTime(std::int64_t ms) {
  // For example, 83456 ms gives 1 minute, 83 % 60 = 23 seconds and 456 ms, so "1:23.456".
  char text[48];
  std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return text;
}

bool load(const CommandLine& call, virelo::LyricEngine& lyrics) {
  // The file is the third word, converted to a Windows path. The message shows the argument as
  // typed.
  std::string path = WindowsPathArgument(call.words()[2]);
  if (lyrics.loadLyricFile(path)) return true;
  Fail("no lyrics in " + call.words()[2] + " (missing, empty, or larger than 1 MiB)");
  return false;
}

int line(const CommandLine& call) {
  // words: "lrc", "line", FILE, MS.
  if (call.words().size() != 4) return Usage("lrc line takes a lyric file and a position in milliseconds");
  const std::string& text = call.words()[3];
  char* end = nullptr;
  errno = 0;
  long long position = std::strtoll(text.c_str(), &end, 10);
  // The position is rejected when it is empty, has trailing characters (such as "12a"), overflows
  // long long (errno is set), or is negative.
  if (text.empty() || *end || errno || position < 0) return Usage("the position is a number of milliseconds");
  // The engine gets the machine's ANSI code page for the lyric text.
  virelo::LyricEngine lyrics(win::GetACP());
  if (!load(call, lyrics)) return 1;
  // The panel has redrawn since the song started: the first redraw read
  // the offset tag, which every later lookup applies.
  lyrics.lyricLineAt(0);
  // songRowAt decides whether the row shows a lyric line or the elapsed time at this position.
  virelo::SongRow row = virelo::songRowAt(lyrics, position);
  if (call.flag("json")) {
    JsonWriter json;
    json.beginObject().key("position").value(static_cast<std::int64_t>(position));
    json.key("shows").value(row.kind == virelo::SongRowKind::LyricLine ? "lyric" : "elapsed time");
    json.key("line").value(ForTerminal(row.line));
    // currentLineTime is read after songRowAt, so it reflects the lookup just made.
    json.key("lineTime").value(static_cast<std::int64_t>(lyrics.currentLineTime()));
    json.endObject();
    std::printf("%s\n", json.text().c_str());
    return 0;
  }
  std::printf("%s\n", ForTerminal(row.line).c_str());
  return 0;
}

int dump(const CommandLine& call) {
  if (call.words().size() != 3) return Usage("lrc dump takes a lyric file");
  virelo::LyricEngine lyrics(win::GetACP());
  if (!load(call, lyrics)) return 1;
  const virelo::LyricIndex& index = lyrics.index();
  const std::string& text = lyrics.text();
  if (call.flag("json")) {
    JsonWriter json;
    json.beginObject().key("offset").value(static_cast<std::int64_t>(index.offsetMs())).key("lines").beginArray();
    // Each line's text is a slice of the engine's whole text, taken by its start and length.
    for (const virelo::LyricLine& l : index.lines())
      json.beginObject()
          .key("time")
          .value(static_cast<std::int64_t>(l.timeMs))
          .key("text")
          .value(ForTerminal(text.substr(l.textStart, l.textLength)))
          .endObject();
    json.endArray().endObject();
    std::printf("%s\n", json.text().c_str());
    return 0;
  }
  std::printf("offset %lld ms\n", static_cast<long long>(index.offsetMs()));
  for (const virelo::LyricLine& l : index.lines())
    std::printf("%s  %s\n", TagTime(l.timeMs).c_str(), ForTerminal(text.substr(l.textStart, l.textLength)).c_str());
  return 0;
}

}  // namespace

int RunLrc(const CommandLine& call) {
  const std::string what = call.words().size() > 1 ? call.words()[1] : "";
  // The dispatcher only needs a file word. line and dump then check their exact word counts.
  if (what == "line" && call.words().size() >= 3) return line(call);
  if (what == "dump" && call.words().size() >= 3) return dump(call);
  return Usage("lrc takes line FILE MS or dump FILE");
}

}  // namespace kl570
