/*
 * Checks how command lines become Options, and the exact message for each one that is refused. The
 * tests go through Parse, which turns ParseOptions' result into a plain pair of options and error,
 * so a case can compare either with one expression. The accepted forms are checked field by field,
 * the figures against the kFigures table and the help text, and the refused ones from a table of
 * arguments and messages.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/Help.h"
#include "app/Options.h"
#include "canvas/png/Png.h"
#include "form/Figures.h"
#include "tests/TestSupport.h"

namespace yokudeki {

namespace {

namespace fs = std::filesystem;

// The options, or empty ones with the reason the command line is wrong.
struct ParsedOptions {
  // Default options whenever `error` is not empty, so check the error before trusting a field that
  // might hold its default anyway.
  Options options;
  std::string error;
};

// The arguments do not include the program's name: an empty list is a good command line. The views
// own no text, so the strings behind them must live through the call.
ParsedOptions Parse(std::vector<std::string_view> arguments) {
  const Result<Options> parsed = ParseOptions(arguments);
  if (!parsed.Ok()) return {{}, parsed.Error()};
  return {*parsed, ""};
}

TEST(OptionsTest, GoodCommandLines) {
  EXPECT_EQ(Parse({}).error, "");
  // Values are given both as the next argument and after "=", mixed in one command line.
  const ParsedOptions all =
      Parse({"--output", "a.png", "--seed=86399999", "--figure", "3", "--transparency=alpha"});
  ASSERT_EQ(all.error, "");
  EXPECT_EQ(all.options.output, "a.png");
  // The last millisecond of the day: 24 * 60 * 60 * 1000 - 1. One more is refused in
  // BadCommandLines.
  EXPECT_EQ(all.options.seed, 86'399'999);
  EXPECT_EQ(all.options.figure, 3);
  EXPECT_EQ(all.options.transparency, Transparency::kAlpha);
  EXPECT_TRUE(Parse({"--help"}).options.help);
  EXPECT_TRUE(Parse({"--version"}).options.version);
  EXPECT_EQ(Parse({"--seed", "0"}).options.seed, 0);
  EXPECT_EQ(Parse({"--transparency", "keyed"}).options.transparency, Transparency::kKeyed);
  EXPECT_EQ(Parse({"--transparency=shaped"}).options.transparency, Transparency::kShaped);
  EXPECT_EQ(Parse({"--timeout", "2.5"}).options.timeout, std::chrono::milliseconds(2500));
  EXPECT_EQ(Parse({"-t3"}).options.timeout, std::chrono::milliseconds(3000));
  // 0.0001 seconds is a tenth of a millisecond, yet it comes out as 1 ms: a timeout above zero
  // must not shrink to none.
  EXPECT_EQ(Parse({"--timeout=0.0001"}).options.timeout, std::chrono::milliseconds(1));
  // Without the option the field is unset, which differs from holding some default number.
  EXPECT_FALSE(Parse({}).options.timeout);
  EXPECT_EQ(Parse({"--scale", "2"}).options.scale, 2);
  EXPECT_FALSE(Parse({}).options.scale);

  // The GNU forms: abbreviations, short options joined or apart, "--" ending the options.
  const ParsedOptions short_forms = Parse({"-o", "b.png", "-s5", "-f", "2", "-h", "-V"});
  ASSERT_EQ(short_forms.error, "");
  EXPECT_EQ(short_forms.options.output, "b.png");
  EXPECT_EQ(short_forms.options.seed, 5);
  EXPECT_EQ(short_forms.options.figure, 2);
  // Both -h and -V are recorded, so parsing goes on after the first of them.
  EXPECT_TRUE(short_forms.options.help);
  EXPECT_TRUE(short_forms.options.version);
  // The abbreviations work with a separate value and with "=" alike, and a closing "--" with
  // nothing after it is no error.
  const ParsedOptions abbreviated = Parse({"--fig", "1", "--out=c.png", "--tr=alpha", "--"});
  ASSERT_EQ(abbreviated.error, "");
  EXPECT_EQ(abbreviated.options.figure, 1);
  EXPECT_EQ(abbreviated.options.output, "c.png");
  EXPECT_EQ(abbreviated.options.transparency, Transparency::kAlpha);
  // A lone "-" is taken as the value of -o, not as another option.
  EXPECT_EQ(Parse({"-o", "-"}).options.output, "-");
  // A second parse starts afresh.
  EXPECT_EQ(Parse({"-f", "3"}).options.figure, 3);
}

TEST(OptionsTest, TheFiguresAreThoseOfTheTable) {
  // Every figure of the table is taken, and named in the help; the number after the last is not.
  for (int figure = 0; figure < kFigureCount; ++figure) {
    // The string made here lives only until the end of this statement, long enough for Parse to
    // read it; the figure checked below is a number of its own.
    const ParsedOptions parsed = Parse({"--figure", std::to_string(figure)});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.figure, figure);
    // The 26 spaces pin the column of the help's list, and the line break makes sure that the name
    // ends its line. A change to the help's layout must change this too.
    EXPECT_NE(UsageText().find(std::string(26, ' ') + std::to_string(figure) + ": " +
                               kFigures[figure].name + "\n"),
              std::string::npos)
        << kFigures[figure].name;
  }
  // Figures count from 0, so kFigureCount itself is the first number past the end.
  EXPECT_NE(Parse({"--figure", std::to_string(kFigureCount)}).error, "");
}

TEST(OptionsTest, BadCommandLines) {
  // Must outlive the table, whose string_view only points to it. Its 100,000 letters are echoed as
  // the first 200 and "...".
  static const std::string kLong(100'000, 'a');
  // Each message is compared whole, so a change of wording, or a new figure in the list, must be
  // made here as well. The seed of twenty nines is too large even for 64 bits and must be refused
  // like any other out of range.
  struct Case {
    std::vector<std::string_view> arguments;
    std::string error;
  } cases[] = {
      {{"--frobnicate"}, "unrecognized option '--frobnicate'"},
      {{"--frobnicate=1"}, "unrecognized option '--frobnicate=1'"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"picture.png"}, "unexpected argument 'picture.png'"},
      {{"--", "picture.png"}, "unexpected argument 'picture.png'"},
      {{"--figure", "1", "picture.png"}, "unexpected argument 'picture.png'"},
      {{"--output"}, "option '--output' requires an argument"},
      {{"-o"}, "option requires an argument -- 'o'"},
      {{"--output="}, "option --output needs a file name"},
      {{"--figure", "4"},
       "--figure takes the number of a figure, 0 (crown), 1 (cherry blossom), 2 (spiral flower), 3 "
       "(flower ring); not '4'"},
      {{"--figure=-1"},
       "--figure takes the number of a figure, 0 (crown), 1 (cherry blossom), 2 (spiral flower), 3 "
       "(flower ring); not '-1'"},
      {{"--figure", "1x"},
       "--figure takes the number of a figure, 0 (crown), 1 (cherry blossom), 2 (spiral flower), 3 "
       "(flower ring); not '1x'"},
      {{"--seed", "-1"}, "--seed takes a millisecond of the day, 0 to 86399999, not '-1'"},
      {{"--seed", "86400000"},
       "--seed takes a millisecond of the day, 0 to 86399999, not '86400000'"},
      {{"--seed", "99999999999999999999"},
       "--seed takes a millisecond of the day, 0 to 86399999, not '99999999999999999999'"},
      {{"--seed"}, "option '--seed' requires an argument"},
      {{"--transparency=glass"}, "--transparency takes auto, shaped, alpha or keyed, not 'glass'"},
      {{"--help=yes"}, "option '--help' doesn't allow an argument"},
      {{"--timeout", "0"},
       "--timeout takes more than 0 and at most 86400 seconds (such as 2.5), not '0'"},
      {{"--timeout=-1"},
       "--timeout takes more than 0 and at most 86400 seconds (such as 2.5), not '-1'"},
      {{"-t", "soon"},
       "--timeout takes more than 0 and at most 86400 seconds (such as 2.5), not 'soon'"},
      {{"-t", "1e9"},
       "--timeout takes more than 0 and at most 86400 seconds (such as 2.5), not '1e9'"},
      {{"-t", "nan"},
       "--timeout takes more than 0 and at most 86400 seconds (such as 2.5), not 'nan'"},
      {{"--scale", "5"}, "--scale takes 1, 2, 3 or 4, not '5'"},
      {{"--scale=0"}, "--scale takes 1, 2, 3 or 4, not '0'"},
      // What is echoed is quoted safely and cut.
      {{"--seed", "1\x1b[2J\n"},
       "--seed takes a millisecond of the day, 0 to 86399999, not "
       "'1\\x1B[2J\\x0A'"},
      {{"x\xff'"}, "unexpected argument 'x\\xFF\\x27'"},
      {{std::string_view(kLong)}, "unexpected argument '" + std::string(200, 'a') + "...'"},
  };
  for (const Case& c : cases) {
    // front() needs at least one argument in every case. Cutting it to 20 characters keeps the
    // very long one from flooding a failure's output.
    EXPECT_EQ(Parse(c.arguments).error, c.error) << c.arguments.front().substr(0, 20);
  }
}

}  // namespace

}  // namespace yokudeki
