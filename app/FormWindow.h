#pragma once

// The form in a window: the program's side of the window's events. Showing the window
// activates the form, which draws its figure before anything is painted; the picture then
// goes to the window with the form's Caption as its title. Every paint asks the form's
// FormEraseBackground whether the background counts as erased; a click goes to Image1Click,
// and Esc or the window manager's close request close the form.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "form/Unit5.h"
#include "platform/Window.h"

namespace yokudeki {

class FormWindow final : public WindowHandler {
 public:
  FormWindow(TForm5& form, PictureWindow& window) : form_(form), window_(window) {}

  void Activated() override;
  bool EraseBackground() override;
  bool CloseOn(WindowEnd::Reason reason) override;

 private:
  TForm5& form_;
  PictureWindow& window_;
};

// Opens `window` at the form's client size and runs it with the form until it ends, or until
// `timeout` has passed, when the form closes by itself; at the user's `scale`, else as the
// screen asks. What the user should know before the window shows goes to `warn`, a line each.
WindowEnd ShowForm(TForm5& form, PictureWindow& window, Transparency transparency,
                   const std::function<void(const std::string&)>& warn,
                   std::optional<std::chrono::milliseconds> timeout = std::nullopt,
                   std::optional<int> scale = std::nullopt);

// The exit status for how the window ended: 0 when the user closed it or its time ran out, 1
// when the display or the window failed, and 128 + the signal's number for a signal, as a
// shell reports one (on Linux main ends by the signal itself instead, so that the parent sees
// it; on Windows this is the status, 130 for Ctrl+C).
int ExitStatusOf(const WindowEnd& end);

}  // namespace yokudeki
