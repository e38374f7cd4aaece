// yokudeki: pops up a reward picture that stands on the desktop until it is clicked.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/FormWindow.h"
#include "app/Help.h"
#include "app/Options.h"
#include "app/PictureOutput.h"
#include "app/Version.h"
#include "base/Quote.h"
#include "base/Translation.h"
#include "canvas/TextDrawing.h"
#include "form/Icon.h"
#include "form/Unit5.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "platform/Random.h"
#include "platform/Window.h"
#include "platform/WindowPolicy.h"

namespace yokudeki {

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void PrintError(const std::string& message) {
  // Where even the error cannot be written, there is nobody left to tell.
  [[maybe_unused]] const Outcome written =
      WriteText(stderr, std::string(kProgramName) + ": " + message + "\n");
}

// Writes `text` to standard output; false, having said why, when it cannot be written (a full
// disk, a closed pipe).
bool PrintOut(const std::string& text) {
  const Outcome written = WriteText(stdout, text);
  if (written.Ok()) return true;
  PrintError(Format(_("cannot write to standard output: %s"), written.Error().c_str()));
  return false;
}

std::string Describe(const TextWarning& warning) {
  switch (warning.kind) {
    case TextWarning::Kind::kNoJapaneseFace:
#ifdef _WIN32
      return Format(_("no Japanese font is installed; drawing text with \"%s\" instead (add the "
                      "Japanese Supplemental Fonts in Settings, Optional features)"),
                    Escaped(warning.family).c_str());
#else
      return Format(_("no Japanese font is installed; drawing text with \"%s\" instead (install "
                      "fonts-ipafont-gothic)"),
                    Escaped(warning.family).c_str());
#endif
    case TextWarning::Kind::kUnreadableFont:
      return warning.family.empty()
                 ? Format(_("cannot read the font file %s; text is left out"),
                          Quoted(warning.file).c_str())
                 : Format(_("cannot read the font file %s; drawing text with \"%s\""),
                          Quoted(warning.file).c_str(), Escaped(warning.family).c_str());
    case TextWarning::Kind::kNoMemory:
      return warning.family.empty()
                 ? Format(_("not enough memory to open the font file %s; text is left out"),
                          Quoted(warning.file).c_str())
                 : Format(_("not enough memory to open the font file %s; drawing text with "
                            "\"%s\""),
                          Quoted(warning.file).c_str(), Escaped(warning.family).c_str());
    case TextWarning::Kind::kNoTextEngine:
      return Format(_("cannot load the text engine %s (%s); text is left out"),
                    Quoted(warning.file).c_str(), warning.reason.c_str());
    case TextWarning::Kind::kNoMemoryForCache:
      return _("not enough memory to keep the text for the next start; it is drawn anew then");
    case TextWarning::Kind::kNoFace:
      break;
  }
  return _("no font is installed; text is left out (install fonts-ipafont-gothic)");
}

// A wrong command line: the reason and where to find help, written as one piece (one message
// box, where there is no console).
int UsageError(const std::string& message) {
  [[maybe_unused]] const Outcome written = WriteText(
      stderr, std::string(kProgramName) + ": " + message + "\n" +
                  Format(_("Try '%s --help' for more information."), kProgramName) + "\n");
  return kExitUsage;
}

void PrintWarning(const std::string& message) {
  WriteWarning(std::string(kProgramName) + ": " + Format(_("warning: %s"), message.c_str()) + "\n");
}

// Draws the form's picture once and saves it where the options say, at the user's scale.
int SaveToFile(TForm5& form, TextDrawing& text, const Options& options,
               std::optional<int> descriptor) {
  form.FormActivate(nullptr);
  // A file has no screen to follow: only the user's scale counts.
  ScaleRequest file_scale;
  file_scale.user = options.scale;
  const int factor = AskedScale(file_scale);
  const std::optional<Bitmap> scaled =
      factor > 1 ? std::optional<Bitmap>(form.Image1.Picture()->Scaled(factor)) : std::nullopt;
  const Outcome saved =
      SavePicture(scaled ? *scaled : *form.Image1.Picture(), *options.output, descriptor);
  text.SaveCaches();
  if (saved.Ok()) return 0;
  PrintError(
      *options.output == "-"
          ? Format(_("cannot write the picture to standard output: %s"), saved.Error().c_str())
          : Format(_("cannot save the picture to %s: %s"), Quoted(*options.output).c_str(),
                   saved.Error().c_str()));
  return kExitFailure;
}

// Shows the form in its window until it is closed; the exit status, or the end a signal asked.
int ShowInWindow(TForm5& form, TextDrawing& text, const Options& options) {
  std::unique_ptr<PictureWindow> window = MakePictureWindow();
  // Writing what the text drawing learnt and drawing the icons wait until the picture is up and
  // the window idle: neither delays the picture.
  window->WhenIdle([&text, &window = *window] {
    text.SaveCaches();
    window.SetIcons({DrawIcon(16), DrawIcon(32), DrawIcon(48)});
  });
  const WindowEnd end = ShowForm(
      form, *window, options.transparency,
      [](const std::string& warning) { PrintWarning(warning); }, options.timeout, options.scale);
  // Closed before it was idle: the text's caches are written now, if anything is new.
  text.SaveCaches();
  if (end.error.empty() && end.reason != WindowEnd::Reason::kSignal) {
    // Closed by the user (or its time ran out): the server frees the window and all that goes
    // with it when the connection closes at exit, and closing it politely first takes a round
    // trip that only keeps the user waiting. Nothing else is left to do but free memory.
    std::fflush(stdout);
    std::_Exit(ExitStatusOf(end));
  }
  window.reset();
  if (!end.error.empty()) PrintError(end.error);
#ifndef _WIN32
  if (end.reason == WindowEnd::Reason::kSignal) {
    // The window is gone; end the way the signal asked, so the parent sees it.
    std::signal(end.signal, SIG_DFL);
    std::raise(end.signal);
  }
#endif
  // On Windows a signal's end is the status a shell reports for it on Linux: 130 for Ctrl+C.
  return ExitStatusOf(end);
}

// Shows the picture, or saves it, as `options` ask; the exit status. `descriptor` is the one of
// the process's own that the output names, if it names one.
int Picture(const Options& options, std::optional<int> descriptor) {
  // What is kept between runs: which font file the face resolved to, and the lettering drawn
  // with it (see the README).
  const CachePlace cache = UserCachePlace();
  TextDrawing text({.cache_folder = cache.folder,
                    .home = cache.home,
                    .warn = [](const TextWarning& warning) { PrintWarning(Describe(warning)); }});
  SystemClock system_clock;
  FixedClock fixed_clock(options.seed.value_or(0));
  const Clock& clock = options.seed ? static_cast<const Clock&>(fixed_clock) : system_clock;
  // The one generator the program draws from, for the form that draws.
  Random random;
  TForm5 form(clock, random, text);
  form.SetFigureOverride(options.figure);
  return options.output ? SaveToFile(form, text, options, descriptor)
                        : ShowInWindow(form, text, options);
}

// Says that memory ran out (`message`); the exit status. By now the stack has unwound, giving
// back what it held and taking away any file begun, so that a line can be said; should even
// that fail, a plain one is.
int NoMemory(const char* message) {
  try {
    PrintError(message);
  } catch (const std::bad_alloc&) {
    std::fputs("yokudeki: not enough memory\n", stderr);
  }
  return kExitFailure;
}

}  // namespace

}  // namespace yokudeki

int main(int argc, char** argv) {
  using namespace yokudeki;
  PrepareProcess();
  SetUpTranslation();
  std::optional<Options> options;
  std::optional<int> descriptor;
  try {
    const std::vector<std::string> given = ProgramArguments(argc, argv);
    const std::vector<std::string_view> arguments(given.begin(), given.end());
    Result<Options> parsed = ParseOptions(arguments);
    if (!parsed.Ok()) return UsageError(parsed.Error());
    options = std::move(parsed.Value());
    if (options->help) return PrintOut(UsageText()) ? 0 : kExitFailure;
    if (options->version) return PrintOut(VersionText()) ? 0 : kExitFailure;
    if (options->output) descriptor = DescriptorNamed(*options->output);
  } catch (const std::bad_alloc&) {
    return NoMemory(_("not enough memory to start"));
  }
  if ((descriptor && IsTerminal(*descriptor)) ||
      (options->output && NamesTheConsole(*options->output))) {
#ifdef _WIN32
    return UsageError(
        _("will not write a PNG to the console; redirect standard output, or name a file"));
#else
    return UsageError(
        _("will not write a PNG to a terminal; redirect standard output, or name a file"));
#endif
  }
  try {
    return Picture(*options, descriptor);
  } catch (const std::bad_alloc&) {
    return NoMemory(options->output ? _("not enough memory to draw the picture")
                                    : _("not enough memory to show the picture"));
  }
}
