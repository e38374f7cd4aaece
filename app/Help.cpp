#include "app/Help.h"

#include <string>

#include "app/Version.h"
#include "base/Translation.h"
#include "form/Figures.h"

namespace yokudeki {

namespace {

// The option lines that differ between the platforms, in the order the help shows them.
struct PlatformLines {
  const char* output;
  const char* transparency;
  const char* scale;
};

PlatformLines PlatformOptionLines() {
  // TRANSLATORS: every line of the help fits 79 columns; a Japanese character is two columns
  // wide. Keep the descriptions in their column.
#ifdef _WIN32
  return {
      _(R"(  -o, --output=FILE       draw the picture once and save it as a PNG (white is
                          transparent); no window needed; - writes it to
                          standard output
)"),
      _(R"(      --transparency=MODE how the desktop shows through the white:
                          auto (default): alpha where desktop composition is
                            on (always, from Windows 8), else keyed;
                          shaped: the same as auto;
                          alpha: a see-through window whose white still
                            takes clicks;
                          keyed: the white shows what lay beneath the
                            window when it appeared
)"),
      _(R"(      --scale=N           show (or save) each picture pixel as N × N pixels,
                          1 to 4; by default as the monitor's density asks
                          (2 from 144 dpi), smaller where it would not fit
)"),
  };
#else
  // TRANSLATORS: every line of the help fits 79 columns; a Japanese character is two columns
  // wide. Keep the descriptions in their column.
  return {
      _(R"(  -o, --output=FILE       draw the picture once and save it as a PNG (white is
                          transparent); no window and no display needed;
                          - writes it to standard output
)"),
      _(R"(      --transparency=MODE how the desktop shows through the white:
                          auto (default): alpha under a compositing manager
                            or XWayland, else shaped;
                          shaped: the window has the shape of the figure and
                            its lettering, and what is beneath shows as it is;
                          alpha: a see-through window (needs a compositing
                            manager);
                          keyed: only the picture's non-white pixels are
                            painted; the rest keeps what was there before
)"),
      _(R"(      --scale=N           show (or save) each picture pixel as N × N pixels,
                          1 to 4; by default as the screen asks (Xft.dpi,
                          GDK_SCALE), smaller where the window would not fit
)"),
  };
#endif
}

// The figures, one a line, in the column of the descriptions, labelled ("0: crown") so
// that a help box lists them one a line too, as it lists the transparency modes.
std::string FigureLines() {
  std::string lines;
  for (int number = 0; number < kFigureCount; ++number) {
    lines += Format("                          %d: %s\n", number, _(kFigures[number].name));
  }
  return lines;
}

// Every option with what it does, each platform's own lines among those both share.
std::string OptionLines() {
  const PlatformLines own = PlatformOptionLines();
  // TRANSLATORS: every line of the help fits 79 columns; a Japanese character is two columns
  // wide. Keep the descriptions in their column.
  const char* seed_and_figure =
      _(R"(  -s, --seed=MS           choose the figure as at this millisecond of the day
                          (0 to 86399999) instead of now
  -f, --figure=N          draw figure N instead of a random one:
)");
  const char* timeout =
      _(R"(  -t, --timeout=SECONDS   close the picture by itself after SECONDS (more than
                          0, at most 86400, such as 2.5), as a click would:
                          the exit status is 0 either way
)");
  const char* help_and_version = _(R"(  -h, --help              show this help and exit
  -V, --version           show the version and exit
)");
  return std::string(own.output) + seed_and_figure + FigureLines() + own.transparency + timeout +
         own.scale + help_and_version;
}

}  // namespace

std::string UsageText() {
  // In pieces a translator can take in one at a time, each with its own line breaks: those both
  // platforms print once, and each platform's own lines apart (PlatformOptionLines).
  // TRANSLATORS: every line of the help fits 79 columns; a Japanese character is two columns
  // wide. Keep the descriptions in their column.
  const char* usage = _(R"(Usage: yokudeki [OPTION]...
Shows a reward picture: a laurel crown, a cherry blossom or a flower mark with
the praise "よくできました", standing on the desktop. A click anywhere on it
closes it.
)");
  const char* mandatory =
      _("Mandatory arguments to long options are mandatory for short options too.\n");
  const char* abbreviations = _("Long options may be shortened while they stay unambiguous.\n");
  const char* exit_status =
      _(R"(Exit status: 0 when the picture was closed or saved, 1 on a display or file
error, 2 on a wrong command line.
)");
  const std::string report =
      Format(_("Report problems to <%s>.\n"), "https://example.org/yokudeki/issues");
  return std::string(usage) + "\n" + mandatory + OptionLines() + "\n" + abbreviations + "\n" +
         exit_status + "\n" + report;
}

std::string VersionText() {
  return std::string(kProgramName) + " " + kFileVersion + "\n" +
         _("Copyright (C) 2026 yokudeki developers\n"
           "License: MIT; this is free software, and there is NO WARRANTY.\n");
}

}  // namespace yokudeki
