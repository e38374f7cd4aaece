#include "Options.h"

#include <charconv>

#include "Clock.h"

namespace {

// A whole decimal number, nothing before or after it.
template <typename Integer>
std::optional<Integer> ParseInteger(std::string_view text) {
  Integer value{};
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace

ParsedOptions ParseOptions(std::span<const std::string_view> arguments) {
  ParsedOptions parsed;
  Options& options = parsed.options;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    std::string_view argument = arguments[at];
    std::string_view name = argument;
    std::optional<std::string_view> value;
    if (auto equals = argument.find('='); argument.starts_with("--") && equals != argument.npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    auto take_value = [&]() -> std::optional<std::string_view> {
      if (value) return value;
      if (at + 1 < arguments.size()) return arguments[++at];
      parsed.error = "option " + std::string(name) + " needs a value";
      return std::nullopt;
    };

    if ((name == "--help" || name == "-h") && !value) {
      options.help = true;
    } else if (name == "--version" && !value) {
      options.version = true;
    } else if (name == "--output") {
      auto path = take_value();
      if (!path) return parsed;
      if (path->empty()) {
        parsed.error = "option --output needs a file name";
        return parsed;
      }
      options.output = std::string(*path);
    } else if (name == "--seed") {
      auto text = take_value();
      if (!text) return parsed;
      auto seed = ParseInteger<std::int64_t>(*text);
      if (!seed || *seed < 0 || *seed >= kMillisecondsPerDay) {
        parsed.error = "--seed takes a millisecond of the day, 0 to 86399999, not " + Quoted(*text);
        return parsed;
      }
      options.seed = seed;
    } else if (name == "--figure") {
      auto text = take_value();
      if (!text) return parsed;
      auto figure = ParseInteger<int>(*text);
      if (!figure || *figure < 0 || *figure > 3) {
        parsed.error =
            "--figure takes 0 (crown), 1 (blossom), 2 or 3 (flower marks), not " + Quoted(*text);
        return parsed;
      }
      options.figure = figure;
    } else if (name == "--transparency") {
      auto text = take_value();
      if (!text) return parsed;
      if (*text == "auto") {
        options.transparency = Transparency::kAuto;
      } else if (*text == "keyed") {
        options.transparency = Transparency::kKeyed;
      } else if (*text == "alpha") {
        options.transparency = Transparency::kAlpha;
      } else {
        parsed.error = "--transparency takes auto, keyed or alpha, not " + Quoted(*text);
        return parsed;
      }
    } else {
      parsed.error = argument.starts_with("-") ? "unknown option " + Quoted(argument)
                                               : "unexpected argument " + Quoted(argument);
      return parsed;
    }
  }
  return parsed;
}

std::string UsageText() {
  return R"(Usage: yokudeki [OPTION]...
Shows a reward picture: a laurel crown, a cherry blossom or a flower mark with the
praise "よくできました", standing on the desktop. A click anywhere on it closes it.

  --output FILE.png   draw the picture once and save it as a PNG (white is transparent);
                      no window and no display needed
  --seed MS           choose as at this millisecond of the day (0-86399999), not now
  --figure N          draw figure N: 0 crown, 1 cherry blossom, 2 spiral flower, 3 flower ring
  --transparency=MODE how the window shows the desktop through the white:
                      auto (default: alpha when a compositor runs, else keyed),
                      keyed (paint only the picture's non-white pixels),
                      alpha (a see-through window; needs a compositor)
  --help              show this help and exit
  --version           show the version and exit

Exit status: 0 when the picture was closed or saved, 1 on a display or file error,
2 on a wrong command line.
)";
}
