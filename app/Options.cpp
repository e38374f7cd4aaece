#include "Options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Clock.h"
#include "Translation.h"
#include "WindowPolicy.h"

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

// "+": stop at the first operand (there are none to take); ":": report a missing value apart.
constexpr char kShortOptions[] = "+:o:s:f:t:hV";
constexpr int kTransparencyOption = 256;  // no short form
constexpr int kScaleOption = 257;
const option kLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"seed", required_argument, nullptr, 's'},
    {"figure", required_argument, nullptr, 'f'},
    {"transparency", required_argument, nullptr, kTransparencyOption},
    {"timeout", required_argument, nullptr, 't'},
    {"scale", required_argument, nullptr, kScaleOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The name of the long option behind `value`.
std::string LongName(int value) {
  for (const option* o = kLongOptions; o->name; ++o) {
    if (o->val == value) return std::string("--") + o->name;
  }
  return {};
}

// What getopt_long refused, in the words of the GNU tools. `argument` is the argument it
// stopped at, `code` its optopt. Worked out from the argument itself, since getopt_long
// implementations disagree on how they report a long option's argument trouble.
std::string Refusal(int result, std::string_view argument, int code) {
  if (!argument.starts_with("--")) {
    return result == ':'
               ? Format(_("option requires an argument -- '%c'"), char(code))
               : Format(_("invalid option -- %s"), Quoted(std::string(1, char(code))).c_str());
  }
  const std::size_t equals = argument.find('=');
  const std::string_view name =
      argument.substr(2, equals == std::string_view::npos ? std::string_view::npos : equals - 2);
  const option* match = nullptr;
  int matches = 0;
  for (const option* o = kLongOptions; o->name; ++o) {
    if (o->name == name) {
      match = o;
      matches = 1;
      break;
    }
    if (std::string_view(o->name).starts_with(name)) {
      match = o;
      ++matches;
    }
  }
  if (matches > 1) return Format(_("option %s is ambiguous"), Quoted(argument).c_str());
  if (!match) return Format(_("unrecognized option %s"), Quoted(argument).c_str());
  if (match->has_arg == no_argument) {
    return Format(_("option '%s' doesn't allow an argument"), LongName(match->val).c_str());
  }
  return Format(_("option '%s' requires an argument"), LongName(match->val).c_str());
}

}  // namespace

Result<Options> ParseOptions(std::span<const std::string_view> arguments) {
  // getopt_long wants a writable argv that ends with null.
  std::vector<std::string> storage{"yokudeki"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  Options options;
  opterr = 0;  // the messages are ours
  optind = 0;  // start afresh, even after an earlier parse
  for (;;) {
    const int result = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
    if (result == -1) break;
    const std::string_view value = optarg ? optarg : "";
    switch (result) {
      case 'o':
        if (value.empty()) {
          return Failure{_("option --output needs a file name")};
        }
        options.output = std::string(value);
        break;
      case 's': {
        auto seed = ParseInteger<std::int64_t>(value);
        if (!seed || *seed < 0 || *seed >= kMillisecondsPerDay) {
          return Failure{Format(_("--seed takes a millisecond of the day, 0 to 86399999, not %s"),
                                Quoted(value).c_str())};
        }
        options.seed = seed;
        break;
      }
      case 'f': {
        auto figure = ParseInteger<int>(value);
        if (!figure || *figure < 0 || *figure > 3) {
          return Failure{
              Format(_("--figure takes 0 (crown), 1 (blossom), 2 or 3 (flower marks), not %s"),
                     Quoted(value).c_str())};
        }
        options.figure = figure;
        break;
      }
      case 't': {
        // A decimal number of seconds above 0, to the millisecond, at most a day.
        double seconds = 0;
        const char* end = value.data() + value.size();
        auto [stop, error] = std::from_chars(value.data(), end, seconds, std::chars_format::fixed);
        if (value.empty() || error != std::errc{} || stop != end || !(seconds > 0) ||
            seconds > 86'400) {
          return Failure{Format(
              _("--timeout takes more than 0 and at most 86400 seconds (such as 2.5), not %s"),
              Quoted(value).c_str())};
        }
        options.timeout =
            std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
        break;
      }
      case kScaleOption: {
        auto scale = ParseInteger<int>(value);
        if (!scale || *scale < 1 || *scale > kLargestScale) {
          return Failure{Format(_("--scale takes 1, 2, 3 or 4, not %s"), Quoted(value).c_str())};
        }
        options.scale = scale;
        break;
      }
      case kTransparencyOption:
        if (value == "auto") {
          options.transparency = Transparency::kAuto;
        } else if (value == "shaped") {
          options.transparency = Transparency::kShaped;
        } else if (value == "keyed") {
          options.transparency = Transparency::kKeyed;
        } else if (value == "alpha") {
          options.transparency = Transparency::kAlpha;
        } else {
          return Failure{Format(_("--transparency takes auto, shaped, alpha or keyed, not %s"),
                                Quoted(value).c_str())};
        }
        break;
      case 'h':
        options.help = true;
        break;
      case 'V':
        options.version = true;
        break;
      default:  // '?' or ':'
        // A refused long option has been stepped over, so it is the argument before optind.
        return Failure{Refusal(result, argv[std::max(optind - 1, 1)], optopt)};
    }
  }
  if (optind < argc) {
    return Failure{Format(_("unexpected argument %s"), Quoted(argv[optind]).c_str())};
  }
  return options;
}

std::string UsageText() {
  // In pieces a translator can take in one at a time, each with its own line breaks.
  // TRANSLATORS: every line of the help fits 79 columns; a Japanese character is two columns
  // wide.
  const char* usage = _(R"(Usage: yokudeki [OPTION]...
Shows a reward picture: a laurel crown, a cherry blossom or a flower mark with
the praise "よくできました", standing on the desktop. A click anywhere on it
closes it.
)");
  const char* mandatory =
      _("Mandatory arguments to long options are mandatory for short options too.\n");
  // TRANSLATORS: keep the descriptions in their column.
#ifdef _WIN32
  const char* options =
      _(R"(  -o, --output=FILE       draw the picture once and save it as a PNG (white is
                          transparent); no window needed; - writes it to
                          standard output
  -s, --seed=MS           choose the figure as at this millisecond of the day
                          (0-86399999) instead of now
  -f, --figure=N          draw figure N: 0 crown, 1 cherry blossom, 2 spiral
                          flower, 3 flower ring
      --transparency=MODE how the desktop shows through the white:
                          auto (default): alpha where Windows composes the
                            desktop (Windows 8 and later), else keyed;
                          shaped: the same as auto;
                          alpha: a see-through window whose white still
                            takes clicks;
                          keyed: the white shows what lay beneath the
                            window when it appeared
  -t, --timeout=SECONDS   close the picture by itself after SECONDS (more than
                          0, at most 86400, such as 2.5), as a click would:
                          the exit status is 0 either way
      --scale=N           show (or save) each picture pixel as N × N pixels,
                          1 to 4; by default as the monitor's density asks
                          (2 from 144 dpi), smaller where it would not fit
  -h, --help              show this help and exit
  -V, --version           show the version and exit
)");
#else
  const char* options =
      _(R"(  -o, --output=FILE       draw the picture once and save it as a PNG (white is
                          transparent); no window and no display needed;
                          - writes it to standard output
  -s, --seed=MS           choose the figure as at this millisecond of the day
                          (0-86399999) instead of now
  -f, --figure=N          draw figure N: 0 crown, 1 cherry blossom, 2 spiral
                          flower, 3 flower ring
      --transparency=MODE how the desktop shows through the white:
                          auto (default): alpha under a compositing manager,
                            else shaped;
                          shaped: the window has the shape of the figure and
                            its lettering, and what is beneath shows as it is;
                          alpha: a see-through window (needs a compositing
                            manager);
                          keyed: only the picture's non-white pixels are
                            painted; the rest keeps what was there before
  -t, --timeout=SECONDS   close the picture by itself after SECONDS (more than
                          0, at most 86400, such as 2.5), as a click would:
                          the exit status is 0 either way
      --scale=N           show (or save) each picture pixel as N × N pixels,
                          1 to 4; by default as the screen asks (Xft.dpi,
                          GDK_SCALE), smaller where the window would not fit
  -h, --help              show this help and exit
  -V, --version           show the version and exit
)");
#endif
  const char* abbreviations = _(R"(Long options may be shortened while they stay unambiguous.
)");
  const char* exit_status =
      _(R"(Exit status: 0 when the picture was closed or saved, 1 on a display or file
error, 2 on a wrong command line.
)");
  const std::string report =
      Format(_("Report problems to <%s>.\n"), "https://example.org/yokudeki/issues");
  return std::string(usage) + "\n" + mandatory + options + "\n" + abbreviations + "\n" +
         exit_status + "\n" + report;
}
