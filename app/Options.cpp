#include "app/Options.h"

#include <getopt.h>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/Translation.h"
#include "base/WholeNumber.h"
#include "form/Figures.h"
#include "platform/Clock.h"
#include "platform/WindowPolicy.h"

namespace yokudeki {

namespace {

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

// The values of the options that take one: each read into `options`, or the reason it is
// wrong.
Outcome TakeOutput(std::string_view value, Options& options) {
  if (value.empty()) return Failure{_("option --output needs a file name")};
  options.output = std::string(value);
  return {};
}

Outcome TakeSeed(std::string_view value, Options& options) {
  const auto seed = WholeNumber<std::int64_t>(value);
  if (!seed || *seed < 0 || *seed >= kMillisecondsPerDay) {
    return Failure{Format(_("--seed takes a millisecond of the day, 0 to 86399999, not %s"),
                          Quoted(value).c_str())};
  }
  options.seed = seed;
  return {};
}

// The figures' numbers with their names: "0 (crown), 1 (cherry blossom), …".
std::string NumberedFigures() {
  std::string list;
  for (int number = 0; number < kFigureCount; ++number) {
    if (number > 0) list += _(", ");
    list += Format(_("%d (%s)"), number, _(kFigures[number].name));
  }
  return list;
}

Outcome TakeFigure(std::string_view value, Options& options) {
  const auto figure = WholeNumber<int>(value);
  if (!figure || *figure < 0 || *figure >= kFigureCount) {
    return Failure{Format(_("--figure takes the number of a figure, %s; not %s"),
                          NumberedFigures().c_str(), Quoted(value).c_str())};
  }
  options.figure = figure;
  return {};
}

// A decimal number of seconds above 0, to the millisecond, at most a day.
Outcome TakeTimeout(std::string_view value, Options& options) {
  double seconds = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, seconds, std::chars_format::fixed);
  if (value.empty() || error != std::errc{} || stop != end || !(seconds > 0) || seconds > 86'400) {
    return Failure{
        Format(_("--timeout takes more than 0 and at most 86400 seconds (such as 2.5), not %s"),
               Quoted(value).c_str())};
  }
  options.timeout = std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
  return {};
}

Outcome TakeScale(std::string_view value, Options& options) {
  const auto scale = WholeNumber<int>(value);
  if (!scale || *scale < 1 || *scale > kLargestScale) {
    return Failure{Format(_("--scale takes 1, 2, 3 or 4, not %s"), Quoted(value).c_str())};
  }
  options.scale = scale;
  return {};
}

Outcome TakeTransparency(std::string_view value, Options& options) {
  constexpr std::pair<std::string_view, Transparency> kModes[] = {
      {"auto", Transparency::kAuto},
      {"shaped", Transparency::kShaped},
      {"keyed", Transparency::kKeyed},
      {"alpha", Transparency::kAlpha},
  };
  for (const auto& [name, mode] : kModes) {
    if (value != name) continue;
    options.transparency = mode;
    return {};
  }
  return Failure{Format(_("--transparency takes auto, shaped, alpha or keyed, not %s"),
                        Quoted(value).c_str())};
}

// Takes what getopt_long found, `code` with `value`, into `options`.
Outcome ApplyOption(int code, std::string_view value, Options& options) {
  switch (code) {
    case 'o':
      return TakeOutput(value, options);
    case 's':
      return TakeSeed(value, options);
    case 'f':
      return TakeFigure(value, options);
    case 't':
      return TakeTimeout(value, options);
    case kScaleOption:
      return TakeScale(value, options);
    case kTransparencyOption:
      return TakeTransparency(value, options);
    case 'h':
      options.help = true;
      return {};
    case 'V':
      options.version = true;
      return {};
  }
  assert(false && "getopt_long returns only the options listed");
  return {};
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
  for (int code;
       (code = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr)) != -1;) {
    if (code == '?' || code == ':') {
      // A refused long option has been stepped over, so it is the argument before optind.
      return Failure{Refusal(code, argv[std::max(optind - 1, 1)], optopt)};
    }
    const Outcome taken = ApplyOption(code, optarg ? optarg : "", options);
    if (!taken.Ok()) return taken.Why();
  }
  if (optind < argc) {
    return Failure{Format(_("unexpected argument %s"), Quoted(argv[optind]).c_str())};
  }
  return options;
}

}  // namespace yokudeki
