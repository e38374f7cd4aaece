// The form's side of the window's events, against a fake window that raises a scripted list of
// events and remembers what the form asked of it: no display needed.

#include <gtest/gtest.h>

#include <variant>

#include "app/FormWindow.h"
#include "tests/TestSupport.h"

namespace yokudeki {

namespace {

using Reason = WindowEnd::Reason;

// Each step: activate the window, paint it, or raise one of the ways a window ends.
enum class Step { kActivate, kPaint };
using Event = std::variant<Step, WindowEnd>;

// The defaults leave the signal at 0 and the error empty, so a click needs only its reason, while
// SIGTERM is written End(Reason::kSignal, 15).
WindowEnd End(Reason reason, int signal = 0, std::string error = {}) {
  return {reason, signal, std::move(error)};
}

// Nothing here waits or draws. Run plays the script by calling the handler directly, and the other
// overrides either store what they were given in the public fields, for the tests to read
// afterwards, or ignore it.
class FakeWindow final : public PictureWindow {
 public:
  // An empty open_error means that Open succeeds, so a test that wants a failure must give a text
  // that is not empty.
  explicit FakeWindow(std::vector<Event> script, std::string open_error = {})
      : script_(std::move(script)), open_error_(std::move(open_error)) {}

  Result<OpenWindow> Open(int width, int height, Transparency transparency,
                          std::optional<int>) override {
    // The size and transparency are stored before the failure is decided, so they are recorded
    // even when Open fails.
    opened = {width, height};
    this->transparency = transparency;
    if (!open_error_.empty()) return Failure{open_error_};
    // The one warning gives the tests something to follow from Open to the caller's warning
    // callback.
    return OpenWindow{{"a warning"}};
  }
  // This writes the same field as Open, so `opened` holds the last size asked for, whichever call
  // asked.
  void Resize(int width, int height) override { opened = {width, height}; }
  void SetTitle(std::string_view text) override { title = text; }
  // Pictures are kept in the order they came, which lets a test count them and compare the second
  // with the first.
  void Present(const Bitmap& picture) override { presented.push_back(picture); }
  void SetIcons(const std::vector<Bitmap>&) override {}
  void SetAccessibleText(std::string_view name, std::function<std::string()> description) override {
    // The description is asked for at once, so the stored text is what the form would say at the
    // moment of this call, not later.
    accessible = {std::string(name), description()};
  }
  // The callback is dropped, so work put off until the window is idle does not happen in these
  // tests.
  void WhenIdle(std::function<void()>) override {}

  // Plays the script in order and returns the first ending that stands. An ending the user asks
  // for stands only if the handler's CloseOn agrees; if it refuses, the next event is played, as a
  // real window would stay open.
  WindowEnd Run(WindowHandler& handler, std::optional<std::chrono::milliseconds> timeout) override {
    this->timeout = timeout;
    ++runs;
    for (const Event& event : script_) {
      // get_if gives null when the event holds a WindowEnd, so the std::get further down is
      // reached only with that type and cannot throw.
      if (const Step* step = std::get_if<Step>(&event)) {
        if (*step == Step::kActivate) handler.Activated();
        if (*step == Step::kPaint) background_erased.push_back(handler.EraseBackground());
        continue;
      }
      const WindowEnd& end = std::get<WindowEnd>(event);
      // Timeout, signal, error and lost display are not the user's, so they return without asking
      // the handler. The tests still expect a closed form after a timeout, which therefore cannot
      // come from a CloseOn call made here.
      const bool user = end.reason == Reason::kClick || end.reason == Reason::kEscape ||
                        end.reason == Reason::kCloseRequest;
      if (!user || handler.CloseOn(end.reason)) return end;
    }
    // Reached when the script is empty or its last ending was refused. ADD_FAILURE marks the test
    // as failed but does not leave the function, so an ending must still be returned.
    ADD_FAILURE() << "the script ran out without the window ending";
    return End(Reason::kError, 0, "script ran out");
  }

  std::pair<int, int> opened{};
  Transparency transparency = Transparency::kAuto;
  std::string title;
  std::pair<std::string, std::string> accessible;  // name, description
  std::vector<Bitmap> presented;
  std::vector<bool> background_erased;
  int runs = 0;
  std::optional<std::chrono::milliseconds> timeout;

 private:
  std::vector<Event> script_;
  std::string open_error_;
};

// What a caller of ShowForm sees of one run: the ending, the exit status worked out from it, and
// the warnings in the order they came.
struct Shown {
  WindowEnd end;
  int status;
  std::vector<std::string> warnings;
};

// Passes kKeyed, which differs from the fake's initial kAuto, so a transparency that never reached
// Open would show in the recorded field.
Shown ShowWith(TForm5& form, FakeWindow& window) {
  std::vector<std::string> warnings;
  const WindowEnd end = ShowForm(form, window, Transparency::kKeyed,
                                 [&warnings](const std::string& w) { warnings.push_back(w); });
  return {end, ExitStatusOf(end), warnings};
}

TEST(FormWindowTest, ShowActivatesDrawsAndPresentsBeforeTheFirstPaint) {
  FormAndCanvas fixture(0);
  FakeWindow window({Step::kActivate, Step::kPaint, End(Reason::kClick)});
  const Shown run = ShowWith(fixture.form, window);

  EXPECT_EQ(window.opened, std::make_pair(450, 450));
  EXPECT_EQ(window.transparency, Transparency::kKeyed);
  // This must be an ASSERT: the next lines read presented[0], which does not exist if nothing was
  // presented.
  ASSERT_EQ(window.presented.size(), 1u);
  EXPECT_EQ(window.presented[0], *fixture.form.Image1.Picture());
  EXPECT_FALSE(PixelsNot(window.presented[0], clWhite).empty()) << "a figure was drawn";
  EXPECT_EQ(window.title, fixture.form.Caption);
  // The title is the figure's number, a single digit, so an empty Caption equal to an empty title
  // cannot pass.
  ASSERT_EQ(window.title.size(), 1u);
  // FormEraseBackground answers 1: the window paints no background of its own.
  EXPECT_EQ(window.background_erased, std::vector<bool>{true});
  EXPECT_EQ(run.end.reason, Reason::kClick);
  EXPECT_TRUE(fixture.form.Closed());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.warnings, std::vector<std::string>{"a warning"})
      << "the window's warning is passed on";
}

TEST(FormWindowTest, AScreenReaderHearsThePraiseAndWhatThePictureShowsNotTheTitle) {
  // The place in this array is the figure's number: 2 is the spiral flower.
  const char* figures[] = {"crown", "cherry blossom", "spiral flower", "flower ring"};
  for (int figure = 0; figure < 4; ++figure) {
    FormAndCanvas fixture(0);
    fixture.form.SetFigureOverride(figure);
    // The script has no paint, so the title and the accessible text must be in place from
    // activation alone.
    FakeWindow window({Step::kActivate, End(Reason::kClick)});
    ShowWith(fixture.form, window);
    EXPECT_EQ(window.title, std::to_string(figure)) << "the Caption stays the title";
    EXPECT_EQ(window.accessible.first, "よくできました！");
    EXPECT_EQ(window.accessible.second,
              std::string(figures[figure]) + "; a click anywhere on the picture closes it");
  }
}

TEST(FormWindowTest, EachWayOfEndingGivesItsExitStatus) {
  struct Case {
    const char* name;
    WindowEnd end;
    int status;
    bool form_closed;
  } cases[] = {
      {"click", End(Reason::kClick), 0, true},
      {"Esc", End(Reason::kEscape), 0, true},
      {"close request", End(Reason::kCloseRequest), 0, true},
      {"lost display", End(Reason::kLostDisplay, 0, "lost the connection"), 1, false},
      {"error", End(Reason::kError, 0, "X error"), 1, false},
      {"SIGTERM", End(Reason::kSignal, 15), 128 + 15, false},
      {"timeout", End(Reason::kTimeout), 0, true},
  };
  // Each case gets its own form and window, since a form closed by one case would spoil the check
  // of Closed() in the next. A signal's status is 128 plus its number, so 15 gives 143.
  for (const Case& c : cases) {
    FormAndCanvas fixture(0);
    FakeWindow window({Step::kActivate, Step::kPaint, c.end});
    const Shown run = ShowWith(fixture.form, window);
    EXPECT_EQ(run.end.reason, c.end.reason) << c.name;
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(fixture.form.Closed(), c.form_closed) << c.name;
  }
}

TEST(FormWindowTest, AWindowThatCannotOpenIsAnErrorAndNothingRuns) {
  FormAndCanvas fixture(0);
  // The script is empty, so a Run called by mistake would also fail the test by running out of
  // events.
  FakeWindow window({}, "no display: DISPLAY is not set");
  const Shown run = ShowWith(fixture.form, window);
  EXPECT_EQ(run.end.reason, Reason::kError);
  EXPECT_EQ(run.end.error, "no display: DISPLAY is not set");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(window.runs, 0);
  EXPECT_EQ(fixture.form.Image1.Picture(), nullptr) << "the form was never activated";
}

TEST(FormWindowTest, ASecondActivationPicksAgainClearsAndPresentsTheNewPicture) {
  // A fixed clock gives both activations the same seed and so the same figure. The second
  // picture is cleared before it is drawn, so it comes out as the first did, but for the crown,
  // whose outlines take the pen width the first crown left (3 instead of 1).
  for (int figure : {0, 1, 2, 3}) {
    FormAndCanvas fixture(0);
    fixture.form.SetFigureOverride(figure);
    FakeWindow window(
        {Step::kActivate, Step::kPaint, Step::kActivate, Step::kPaint, End(Reason::kClick)});
    ShowWith(fixture.form, window);
    ASSERT_EQ(window.presented.size(), 2u) << figure;
    // The comparison is itself compared with `figure != 0`: for figures 1 to 3 the two pictures
    // must be equal, and for the crown, figure 0, they must differ.
    EXPECT_EQ(window.presented[1] == window.presented[0], figure != 0) << figure;
    EXPECT_EQ(window.title, std::to_string(figure));
    EXPECT_EQ(window.background_erased, (std::vector<bool>{true, true})) << figure;
  }
}

TEST(FormWindowTest, ATimeoutGoesToTheWindowAndItsEndClosesTheForm) {
  FormAndCanvas fixture(0);
  FakeWindow window({Step::kActivate, Step::kPaint, End(Reason::kTimeout)});
  // ShowForm is called directly because ShowWith passes no timeout. The fake only records the 2500
  // ms and never waits; the timeout ending comes from the script.
  const WindowEnd end = ShowForm(
      fixture.form, window, Transparency::kAuto, [](const std::string&) {},
      std::chrono::milliseconds(2500));
  EXPECT_EQ(window.timeout, std::chrono::milliseconds(2500));
  EXPECT_EQ(end.reason, Reason::kTimeout);
  EXPECT_TRUE(fixture.form.Closed());
  EXPECT_EQ(ExitStatusOf(end), 0);
}

}  // namespace

}  // namespace yokudeki
