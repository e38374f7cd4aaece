// yokudeki: pops up a reward picture that stands on the desktop until it is clicked.

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Clock.h"
#include "FormWindow.h"
#include "Options.h"
#include "Png.h"
#include "Random.h"
#include "TextEngine.h"
#include "Unit5.h"
#include "Version.h"
#include "Window.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void PrintError(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgramName, message.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const ParsedOptions parsed = ParseOptions(arguments);
  if (!parsed.error.empty()) {
    PrintError(parsed.error + " (see " + kProgramName + " --help)");
    return kExitUsage;
  }
  const Options& options = parsed.options;
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s %s\n", kProgramName, kFileVersion);
    return 0;
  }

  SetTextWarningHandler([](const std::string& warning) { PrintError("warning: " + warning); });
  SystemClock system_clock;
  FixedClock fixed_clock(options.seed.value_or(0));
  const Clock& clock = options.seed ? static_cast<const Clock&>(fixed_clock) : system_clock;
  TForm5 form(clock, ProgramRandom());
  form.SetFigureOverride(options.figure);

  if (options.output) {
    form.FormActivate(nullptr);
    if (std::string error = WritePng(*form.Image1.Picture(), *options.output); !error.empty()) {
      PrintError("cannot save the picture: " + error);
      return kExitFailure;
    }
    return 0;
  }

  std::unique_ptr<PictureWindow> window = MakePictureWindow();
  const WindowEnd end = ShowForm(form, *window, options.transparency);
  window.reset();
  if (!end.error.empty()) PrintError(end.error);
  if (end.reason == WindowEnd::Reason::kSignal) {
    // The window is gone; end the way the signal asked, so the parent sees it.
    std::signal(end.signal, SIG_DFL);
    std::raise(end.signal);
  }
  return ExitStatusOf(end);
}
