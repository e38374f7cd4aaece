#include "platform/BoxLayout.h"

#include <vector>

namespace yokudeki {

namespace {

// Where the descriptions stand in the help's columns.
constexpr std::size_t kColumn = 26;

std::size_t Indent(std::string_view line) {
  const std::size_t text = line.find_first_not_of(' ');
  return text == std::string_view::npos ? line.size() : text;
}

// How many columns a terminal gives `line`: two for a character of the wide scripts (any of
// three bytes or more in UTF-8, as Japanese is), one for any other.
std::size_t Columns(std::string_view line) {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < line.size();) {
    const auto byte = static_cast<unsigned char>(line[at]);
    const std::size_t length = byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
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

}  // namespace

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
