// The floor for showing yokudeki's own picture: the least an Xlib program does to show that
// picture with its white left out, as yokudeki shows it without a compositing manager, and to
// close on a click. The picture is compiled in (FloorPicture.h, made at build time from the
// program's own drawing); the window takes its shape from the picture's runs, and the picture
// goes on Expose as one image (the default) or, with "rectangles", as a copy of a pixmap filled
// before the map with each colour's rectangles, as yokudeki sends it.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstring>

#include "bench/FloorPicture.h"

int main(int argc, char** argv) {
  const bool rectangles = argc > 1 && std::strcmp(argv[1], "rectangles") == 0;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const int screen = DefaultScreen(display);
  const int left = (DisplayWidth(display, screen) - kPictureWidth) / 2;
  const int top = (DisplayHeight(display, screen) - kPictureHeight) / 2;
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;
  attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask;
  const Window window = XCreateWindow(display, RootWindow(display, screen), left, top,
                                      kPictureWidth, kPictureHeight, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
  XShapeCombineRectangles(display, window, ShapeBounding, 0, 0, kShownRuns,
                          sizeof kShownRuns / sizeof kShownRuns[0], ShapeSet, YXBanded);
  GC gc = XCreateGC(display, window, 0, nullptr);
  Pixmap pixmap = None;
  if (rectangles) {
    pixmap = XCreatePixmap(display, window, kPictureWidth, kPictureHeight,
                           static_cast<unsigned>(DefaultDepth(display, screen)));
    for (const ColourRectangles& colour : kColours) {
      XSetForeground(display, gc, colour.pixel);
      XFillRectangles(display, pixmap, gc, kColourRectangles + colour.first, colour.count);
    }
  }
  XImage* image =
      XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0,
                   reinterpret_cast<char*>(kPicturePixels), kPictureWidth, kPictureHeight, 32, 0);
  XMapWindow(display, window);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == Expose && event.xexpose.count == 0) {
      if (rectangles) {
        XCopyArea(display, pixmap, window, gc, 0, 0, kPictureWidth, kPictureHeight, 0, 0);
      } else {
        XPutImage(display, window, gc, image, 0, 0, 0, 0, kPictureWidth, kPictureHeight);
      }
      XFlush(display);
    } else if (event.type == ButtonRelease) {
      break;
    }
  }
  XCloseDisplay(display);
  return 0;
}
