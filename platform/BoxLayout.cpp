#include "platform/BoxLayout.h"

#include <algorithm>
#include <span>
#include <vector>

namespace yokudeki {

namespace {

// Where the descriptions stand in the help's columns.
constexpr std::size_t kColumn = 26;

std::size_t Indent(std::string_view line) {
  const std::size_t text = line.find_first_not_of(' ');
  return text == std::string_view::npos ? line.size() : text;
}

// The length in bytes of the UTF-8 character that starts at `at`.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  const std::size_t length = byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
  return std::min(length, text.size() - at);
}

// How many columns a terminal gives `line`: two for a character of the wide scripts (any of
// three bytes or more in UTF-8, as Japanese is), one for any other.
std::size_t Columns(std::string_view line) {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t length = CharacterLength(line, at);
    columns += length >= 3 ? 2 : 1;
    at += length;
  }
  return columns;
}

// True for a line of a paragraph that was wrapped, so that it goes on into the next: one filled
// nearly to the 80 columns the text is wrapped to.
bool Wrapped(std::string_view line) { return Columns(line) >= 68; }

// True for a line that starts a listed part, labelled as "name:" or "name (…):".
bool Labelled(std::string_view line) {
  const std::size_t colon = line.find(':');
  return colon != std::string_view::npos && colon < 24;
}

// Joins a wrapped line to the text it goes on from: after a space between two words of a script
// written with spaces, but straight on beside a character of one written without them (any
// that is not ASCII, as Japanese is).
void GoOn(std::string& text, std::string_view more) {
  const bool ascii_before = !text.empty() && static_cast<unsigned char>(text.back()) < 0x80;
  const bool ascii_after = !more.empty() && static_cast<unsigned char>(more.front()) < 0x80;
  if (ascii_before && ascii_after) text += ' ';
  text += more;
}

// The marks a line may not start with, and the brackets it may not end with.
constexpr std::string_view kNotFirst[] = {"、", "。", "，", "．", "）", "」", "』", "！", "？",
                                          "ー", "ぁ", "ぃ", "ぅ", "ぇ", "ぉ", "っ", "ゃ", "ゅ",
                                          "ょ", "ッ", "ャ", "ュ", "ョ", "・", "："};
constexpr std::string_view kNotLast[] = {"（", "「", "『"};

bool OneOf(std::string_view character, std::span<const std::string_view> set) {
  return std::ranges::find(set, character) != set.end();
}

// True when a line may break between the character `before` and the character `after`.
bool MayBreakBetween(std::string_view before, std::string_view after) {
  const bool wide = before.size() >= 3 || after.size() >= 3;
  return wide && !OneOf(after, kNotFirst) && !OneOf(before, kNotLast) && before != " " &&
         after != " ";
}

// Appends `line` to `lines`, broken to `width`.
void Wrap(std::string_view line, int width, const std::function<int(std::string_view)>& measure,
          std::string& lines) {
  const std::string indent(line.substr(0, Indent(line)));
  std::string rest(line);
  while (measure(rest) > width) {
    // The last place that leaves the line within the width: after the words before a space, or
    // between two characters that allow it; else the last character that fits, but one at least.
    const std::size_t text = indent.size();
    std::size_t fits = 0, last_break = 0, last_break_on = 0;
    for (std::size_t at = text; at < rest.size();) {
      const std::size_t next = at + CharacterLength(rest, at);
      if (measure(std::string_view(rest).substr(0, next)) > width) break;
      fits = next;
      if (next < rest.size()) {
        const std::string_view before = std::string_view(rest).substr(at, next - at);
        const std::string_view after =
            std::string_view(rest).substr(next, CharacterLength(rest, next));
        if (after == " " && before != " ") {
          last_break = next;
          last_break_on = next + 1;
        } else if (MayBreakBetween(before, after)) {
          last_break = last_break_on = next;
        }
      }
      at = next;
    }
    if (last_break == 0) {
      last_break = last_break_on = std::max(fits, text + CharacterLength(rest, text));
    }
    lines.append(rest, 0, last_break).append("\n");
    std::size_t goes_on = last_break_on;
    while (goes_on < rest.size() && rest[goes_on] == ' ') ++goes_on;
    if (goes_on == rest.size()) return;
    rest = indent + rest.substr(goes_on);
  }
  lines.append(rest).append("\n");
}

}  // namespace

std::string WrappedToWidth(std::string_view text, int width,
                           const std::function<int(std::string_view)>& measure) {
  std::string lines;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    Wrap(text.substr(start, end - start), width, measure, lines);
    start = end + 1;
  }
  lines.pop_back();  // the line break after the last line, which `text` did not have
  return lines;
}

std::string LaidOutForABox(std::string_view text) {
  std::vector<std::string> lines;
  bool listing = false;            // the description ended in ":", and lists its parts
  bool paragraph_goes_on = false;  // the last line was wrapped
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t indent = Indent(line);
    const bool option = indent >= 2 && indent < kColumn && indent < line.size() &&
                        line[indent] == '-' && line.size() > kColumn;
    if (option) {
      listing = false;
      lines.emplace_back(line.substr(indent, kColumn - indent));
      lines.back().erase(lines.back().find_last_not_of(' ') + 1);
      lines.push_back("    " + std::string(line.substr(Indent(line.substr(kColumn)) + kColumn)));
    } else if (indent >= kColumn && indent < line.size() && !lines.empty()) {
      const std::string_view more = line.substr(indent);
      if (listing && indent == kColumn && Labelled(more)) {
        lines.push_back("      " + std::string(more));
      } else {
        GoOn(lines.back(), more);
      }
    } else if (indent == 0 && !line.empty() && paragraph_goes_on) {
      GoOn(lines.back(), line);
      paragraph_goes_on = Wrapped(line);
      continue;
    } else {
      lines.emplace_back(line);
      listing = false;
      paragraph_goes_on = indent == 0 && Wrapped(line);
      continue;
    }
    paragraph_goes_on = false;
    listing = listing || lines.back().ends_with(':');
  }
  std::string laid_out;
  for (std::size_t i = 0; i < lines.size(); ++i) laid_out += (i ? "\n" : "") + lines[i];
  return laid_out;
}

}  // namespace yokudeki
