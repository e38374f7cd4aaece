// The floor for start-up: the least an Xlib program does to show a 450 × 450 picture of a few
// lines and close on a click.

#include <X11/Xlib.h>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const int screen = DefaultScreen(display);
  const int left = (DisplayWidth(display, screen) - 450) / 2;
  const int top = (DisplayHeight(display, screen) - 450) / 2;
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;
  attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask;
  Window window =
      XCreateWindow(display, RootWindow(display, screen), left, top, 450, 450, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
  GC gc = XCreateGC(display, window, 0, nullptr);
  XSetForeground(display, gc, 0xFF0000);
  XMapWindow(display, window);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == Expose) {
      XDrawLine(display, window, gc, 10, 10, 440, 440);
      XDrawLine(display, window, gc, 440, 10, 10, 440);
      XDrawLine(display, window, gc, 10, 225, 440, 225);
      XFlush(display);
    } else if (event.type == ButtonRelease) {
      break;
    }
  }
  XCloseDisplay(display);
  return 0;
}
