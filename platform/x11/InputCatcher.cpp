#include "platform/x11/InputCatcher.h"

#include <X11/Xatom.h>

#include "platform/x11/ManagerHints.h"
#include "platform/x11/XErrors.h"

namespace yokudeki {

InputCatcher::InputCatcher(Display* display, int screen, const Atoms& atoms, Window picture,
                           ScreenRect where)
    : display_(display), picture_(picture) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  // Keys too: without a window manager the keyboard follows the pointer, onto the catcher.
  attributes.event_mask = ButtonPressMask | ButtonReleaseMask | KeyPressMask;
  catcher_ =
      XCreateWindow(display_, RootWindow(display_, screen), where.x, where.y,
                    static_cast<unsigned>(where.width), static_cast<unsigned>(where.height), 0, 0,
                    InputOnly, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
  // Compositors of the compton family would draw a square shadow under it, too.
  AskForNoShadow(display_, atoms, catcher_);
  XSelectInput(display_, RootWindow(display_, screen), SubstructureNotifyMask);
}

void InputCatcher::Follow(const XEvent& event) {
  // Other clients' windows can change or vanish between a look and a request.
  HarmlessRequests harmless(display_);
  FollowNow(event);
}

void InputCatcher::FollowNow(const XEvent& event) {
  const Window changed = event.type == ConfigureNotify  ? event.xconfigure.window
                         : event.type == MapNotify      ? event.xmap.window
                         : event.type == ReparentNotify ? event.xreparent.window
                                                        : event.xcirculate.window;
  if (changed == catcher_) return;  // our own restacking, reported back
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, picture_, &attributes)) return;
  if (attributes.map_state != IsViewable) return;
  const Window top = TopLevelOf(display_, picture_);
  if (top == 0) return;
  const Window root = RootWindow(display_, DefaultScreen(display_));
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display_, picture_, root, 0, 0, &x, &y, &child);
  XWindowChanges changes{};
  changes.x = x;
  changes.y = y;
  changes.sibling = top;
  changes.stack_mode = Above;
  XConfigureWindow(display_, catcher_, CWX | CWY | CWSibling | CWStackMode, &changes);
  XMapWindow(display_, catcher_);
}

}  // namespace yokudeki
