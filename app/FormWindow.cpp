#include "app/FormWindow.h"

#include <optional>
#include <string>

#include "base/Translation.h"
#include "base/WholeNumber.h"
#include "form/Figures.h"
#include "form/Texts.h"

namespace yokudeki {

namespace {

// What the picture shows, for those who cannot see it: the figure the form's Caption numbers,
// and how it closes.
std::string Description(const TForm5& form) {
  const std::optional<int> figure = WholeNumber<int>(form.Caption);
  const char* name = figure && *figure >= 0 && *figure < kFigureCount
                         ? _(kFigures[static_cast<std::size_t>(*figure)].name)
                         : "";
  return Format(_("%s; a click anywhere on the picture closes it"), name);
}

}  // namespace

void FormWindow::Activated() {
  form_.FormActivate(nullptr);
  // The activation fixes the client size; the window keeps its top-left corner if that
  // changes it.
  window_.Resize(form_.ClientWidth(), form_.ClientHeight());
  window_.SetTitle(form_.Caption);
  // A screen reader says the praise as it is drawn, not the title, which is the figure's number.
  window_.SetAccessibleText(std::string(kPraiseFirstColumn) + std::string(kPraiseSecondColumn),
                            [&form = form_] { return Description(form); });
  window_.Present(*form_.Image1.Picture());
}

bool FormWindow::EraseBackground() {
  TMessage message{WM_ERASEBKGND, 0};
  form_.FormEraseBackground(message);
  return message.Result != 0;
}

bool FormWindow::CloseOn(WindowEnd::Reason reason) {
  if (reason == WindowEnd::Reason::kClick) {
    form_.Image1Click(nullptr);
  } else {
    form_.Close();
  }
  return form_.Closed();
}

WindowEnd ShowForm(TForm5& form, PictureWindow& window, Transparency transparency,
                   const std::function<void(const std::string&)>& warn,
                   std::optional<std::chrono::milliseconds> timeout, std::optional<int> scale) {
  const Result<OpenWindow> opened =
      window.Open(form.ClientWidth(), form.ClientHeight(), transparency, scale);
  if (!opened.Ok()) return {WindowEnd::Reason::kError, 0, opened.Error()};
  for (const std::string& warning : opened->warnings) warn(warning);
  FormWindow handler(form, window);
  WindowEnd end = window.Run(handler, timeout);
  // Out of time, the form closes as it would for a click.
  if (end.reason == WindowEnd::Reason::kTimeout) form.Close();
  return end;
}

int ExitStatusOf(const WindowEnd& end) {
  switch (end.reason) {
    case WindowEnd::Reason::kClick:
    case WindowEnd::Reason::kEscape:
    case WindowEnd::Reason::kCloseRequest:
    case WindowEnd::Reason::kTimeout:
      return 0;
    case WindowEnd::Reason::kSignal:
      return 128 + end.signal;
    case WindowEnd::Reason::kLostDisplay:
    case WindowEnd::Reason::kError:
      return 1;
  }
  return 1;
}

}  // namespace yokudeki
