/*
 * Writes the properties that tell a window manager and a compositor how to treat the window, and
 * reads back what the manager made of it. SetManagerHints and SetWindowTitle write to the given
 * window itself. A manager may put that window inside a frame, so FrameHinter::Check climbs to the
 * outermost window with TopLevelOf and repeats the request for no shadow there, remembering the
 * frame it has asked for.
 */
#include "platform/x11/ManagerHints.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <memory>

#include "platform/x11/XErrors.h"

namespace yokudeki {

namespace {

// Memory from Xlib has to go back through XFree, not delete.
struct XFreer {
  void operator()(void* allocated) const { XFree(allocated); }
};

}  // namespace

void SetManagerHints(Display* display, Window window, const Atoms& atoms, ScreenRect where,
                     const std::string& startup_id) {
  // Five longs, since Xlib reads items of format 32 as longs even where a long has 64 bits. Bit 1
  // of flags marks decorations as the one field that counts.
  struct {
    unsigned long flags, functions, decorations;
    long input_mode;
    unsigned long status;
  } motif_hints{1ul << 1, 0, 0, 0, 0};  // decorations: none
  XChangeProperty(display, window, atoms.motif_wm_hints, atoms.motif_wm_hints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&motif_hints), 5);

  // Allocated by Xlib, as large as this Xlib's structures are; a hint that cannot be allocated
  // is left out, and the window manager decides that much by itself.
  // The position is the program's own choice, and the size is fixed.
  const std::unique_ptr<XSizeHints, XFreer> size(XAllocSizeHints());
  if (size) {
    size->flags = USPosition | PPosition | PSize | PMinSize | PMaxSize | PWinGravity;
    size->x = where.x;
    size->y = where.y;
    // Equal minimum and maximum sizes are what tells the manager that the window cannot be
    // resized.
    size->width = size->min_width = size->max_width = where.width;
    size->height = size->min_height = size->max_height = where.height;
    size->win_gravity = NorthWestGravity;
  }
  const std::unique_ptr<XWMHints, XFreer> wm(XAllocWMHints());
  if (wm) {
    wm->flags = InputHint | StateHint;
    wm->input = True;
    wm->initial_state = NormalState;
  }
  const std::unique_ptr<XClassHint, XFreer> class_hint(XAllocClassHint());
  char name[] = "yokudeki", class_name[] = "Yokudeki";
  if (class_hint) {
    class_hint->res_name = name;
    class_hint->res_class = class_name;
  }
  // The null arguments leave the title, icon name and command alone; SetWindowTitle sets the
  // title. This call also sets WM_CLIENT_MACHINE, which gives the process id written below its
  // meaning.
  XSetWMProperties(display, window, nullptr, nullptr, nullptr, 0, size.get(), wm.get(),
                   class_hint.get());

  Atom delete_window = atoms.wm_delete_window;
  // With this the manager asks for a close by a message instead of cutting the connection.
  XSetWMProtocols(display, window, &delete_window, 1);
  if (!startup_id.empty()) {
    XChangeProperty(display, window, atoms.net_startup_id, atoms.utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(startup_id.data()),
                    static_cast<int>(startup_id.size()));
  }
  AskForNoShadow(display, atoms, window);
  const long pid = getpid();
  XChangeProperty(display, window, atoms.net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
}

void SetWindowTitle(Display* display, Window window, const Atoms& atoms, const std::string& title) {
  // For managers that read only the old WM_NAME, which XStoreName marks as Latin-1; the UTF-8
  // title follows in a property of its own.
  XStoreName(display, window, title.c_str());
  XChangeProperty(display, window, atoms.net_wm_name, atoms.utf8_string, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()),
                  static_cast<int>(title.size()));
}

void AskForNoShadow(Display* display, const Atoms& atoms, Window window) {
  const long no_shadow = 0;
  XChangeProperty(display, window, atoms.compton_shadow, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&no_shadow), 1);
  // mutter draws no shadow of its own round a window that says it draws its own frame and
  // shadow (here: none, on no side).
  const long no_frame[4] = {0, 0, 0, 0};
  XChangeProperty(display, window, atoms.gtk_frame_extents, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(no_frame), 4);
}

// For a picture inside a frame, the first query gives the frame as parent and the second gives the
// root, so the frame is returned; without a frame the window itself is. 0 means that a query
// failed on the way.
Window TopLevelOf(Display* display, Window window) {
  const Window root = RootWindow(display, DefaultScreen(display));
  for (Window top = window;;) {
    Window root_return, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, top, &root_return, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    if (parent == root || parent == None) return top;
    top = parent;
  }
}

void FrameHinter::Check() {
  // The frame can change or vanish between a look and a request.
  HarmlessRequests harmless(display_);
  const Window top = TopLevelOf(display_, window_);
  // A window put into a new frame has a top other than hinted_, so the new frame is asked as well.
  if (top == 0 || top == window_ || top == hinted_) return;
  AskForNoShadow(display_, atoms_, top);
  hinted_ = top;
}

bool Managed(Display* display, Window window, const Atoms& atoms) {
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  // Reading a property that does not exist succeeds too, with the type None, so both tests are
  // needed. The value itself does not matter.
  const bool found =
      XGetWindowProperty(display, window, atoms.wm_state, 0, 2, False, AnyPropertyType, &type,
                         &format, &items, &after, &data) == Success &&
      type != None;
  if (data) XFree(data);
  return found;
}

}  // namespace yokudeki
