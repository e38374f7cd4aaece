// yokudeki: pops up a reward picture that stands on the desktop until it is clicked.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Clock.h"
#include "FormWindow.h"
#include "Icon.h"
#include "Options.h"
#include "Png.h"
#include "Process.h"
#include "Quote.h"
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

// Writes `text` to standard output; false, having said why, when it cannot be written (a full
// disk, a closed pipe).
bool PrintOut(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return true;
  PrintError(std::string("cannot write to standard output: ") + std::strerror(errno));
  return false;
}

std::string Describe(const TextWarning& warning) {
  switch (warning.kind) {
    case TextWarning::Kind::kNoJapaneseFace:
      return "no Japanese font is installed; drawing text with \"" + warning.family +
             "\" instead (install fonts-ipafont-gothic)";
    case TextWarning::Kind::kUnreadableFont:
      return "cannot read the font file " + Quoted(warning.file) +
             (warning.family.empty() ? "; text is left out"
                                     : "; drawing text with \"" + warning.family + "\"");
    case TextWarning::Kind::kNoFace:
      break;
  }
  return "no font is installed; text is left out (install fonts-ipafont-gothic)";
}

std::string VersionText() {
  return std::string(kProgramName) + " " + kFileVersion +
         "\nCopyright (C) 2026 yokudeki developers\n"
         "License: MIT; this is free software, and there is NO WARRANTY.\n";
}

}  // namespace

int main(int argc, char** argv) {
  OpenStandardStreams();
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const ParsedOptions parsed = ParseOptions(arguments);
  if (!parsed.error.empty()) {
    PrintError(parsed.error);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgramName);
    return kExitUsage;
  }
  const Options& options = parsed.options;
  if (options.help) return PrintOut(UsageText()) ? 0 : kExitFailure;
  if (options.version) return PrintOut(VersionText()) ? 0 : kExitFailure;
  if (options.output == "-" && StandardOutputIsTerminal()) {
    PrintError("will not write a PNG to a terminal; redirect standard output, or name a file");
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgramName);
    return kExitUsage;
  }

  // The one thing kept between runs: which font file the face resolved to (see the README).
  if (const std::string cache = UserCacheFolder(); !cache.empty()) {
    SetFaceCacheFile(cache + "/yokudeki/faces");
  }
  SetTextWarningHandler(
      [](const TextWarning& warning) { PrintError("warning: " + Describe(warning)); });
  SystemClock system_clock;
  FixedClock fixed_clock(options.seed.value_or(0));
  const Clock& clock = options.seed ? static_cast<const Clock&>(fixed_clock) : system_clock;
  TForm5 form(clock, ProgramRandom());
  form.SetFigureOverride(options.figure);

  if (options.output) {
    form.FormActivate(nullptr);
    const Bitmap picture = form.Image1.Picture()->Scaled(options.scale.value_or(1));
    const std::string error =
        *options.output == "-" ? WritePng(picture, stdout) : WritePng(picture, *options.output);
    if (!error.empty()) {
      PrintError("cannot save the picture to " + Quoted(*options.output) + ": " + error);
      return kExitFailure;
    }
    return 0;
  }

  std::unique_ptr<PictureWindow> window = MakePictureWindow();
  window->SetIcons([] { return std::vector<Bitmap>{DrawIcon(16), DrawIcon(32), DrawIcon(48)}; });
  const WindowEnd end = ShowForm(
      form, *window, options.transparency,
      [](const std::string& warning) { PrintError("warning: " + warning); }, options.timeout);
  if (end.error.empty() && end.reason != WindowEnd::Reason::kSignal) {
    // Closed by the user (or its time ran out): the server frees the window and all that goes with
    // it when the connection closes at exit, and closing it politely first takes a round trip that
    // only keeps the user waiting. Nothing else is left to do but free memory.
    std::fflush(stdout);
    std::_Exit(ExitStatusOf(end));
  }
  window.reset();
  if (!end.error.empty()) PrintError(end.error);
  if (end.reason == WindowEnd::Reason::kSignal) {
    // The window is gone; end the way the signal asked, so the parent sees it.
    std::signal(end.signal, SIG_DFL);
    std::raise(end.signal);
  }
  return ExitStatusOf(end);
}
