#include "platform/backends/x11_window_presenter.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "platform/backends/x11_keys.h"
#include "platform/key_codes.h"
#include "platform/pixel_layout.h"

namespace {

// The window may use this much of the desktop, leaving room for its frame and the panels.
constexpr int kDesktopPercent = 90;
// A picture left on the screen keeps the screen saver away, as a film does.
constexpr auto kScreenSaverInterval = std::chrono::seconds(30);
// The window is drawn through an image of this many bytes at most, a band of whole rows at a
// time: an image of the whole window would be megabytes to fault in, and to unmap again when the
// program ends.
constexpr int kStripBytes = 512 * 1024;
constexpr long kEventMask =
    KeyPressMask | KeyReleaseMask | ExposureMask | StructureNotifyMask | FocusChangeMask;

// Xlib reports a failed request to a handler that ends the program by default. A window manager
// may destroy or change what a request names at any time; such a report is noted and the
// program goes on. The handler is one for the whole process: only this module uses Xlib.
int errorsSeen = 0;
int NoteError(Display*, XErrorEvent*) {
  ++errorsSeen;
  return 0;
}

enum AtomName {
  kWmProtocols,
  kWmDeleteWindow,
  kNetWmPing,
  kNetWmName,
  kUtf8String,
  kNetWmState,
  kNetWmStateFullScreen,
  kNetWorkArea,
  kNetActiveWindow,
  kNetWmPid,
  kNetWmWindowType,
  kNetWmWindowTypeNormal,
  kAtomCount
};
const char* kAtomNames[kAtomCount] = {"WM_PROTOCOLS",
                                      "WM_DELETE_WINDOW",
                                      "_NET_WM_PING",
                                      "_NET_WM_NAME",
                                      "UTF8_STRING",
                                      "_NET_WM_STATE",
                                      "_NET_WM_STATE_FULLSCREEN",
                                      "_NET_WORKAREA",
                                      "_NET_ACTIVE_WINDOW",
                                      "_NET_WM_PID",
                                      "_NET_WM_WINDOW_TYPE",
                                      "_NET_WM_WINDOW_TYPE_NORMAL"};

// The place of a colour component in a pixel: a mask of 8 bits in a row.
bool ComponentShift(unsigned long mask, int& shift) {
  if (mask == 0) return false;
  shift = std::countr_zero(mask);
  return (mask >> shift) == 0xFF;
}

struct Area {
  int left = 0, top = 0, width = 0, height = 0;
};

}  // namespace

struct X11WindowPresenter::Connection {
  Display* display = nullptr;
  int screen = 0;
  Window root = 0;
  Visual* visual = nullptr;
  int depth = 0;
  int redShift = 0, greenShift = 0, blueShift = 0;
  bool sharedMemory = false;  // images go to the display through shared memory (a local one)
  std::array<Atom, kAtomCount> atoms{};
  XIM inputMethod = nullptr;  // opened at the first key typed: it reads the compose table
  bool inputMethodTried = false;

  // The window of the picture shown, and its size as the desktop made it.
  Window window = 0;
  XIC inputContext = nullptr;
  int windowWidth = 0, windowHeight = 0;
  int windowedWidth = 0, windowedHeight = 0;  // its size out of full screen
  bool activated = false;
  std::set<unsigned int> heldKeys;  // to tell a key held down from one pressed again

  // A band of the window's rows as the display takes them, and where the picture lies on the
  // window (scaled and centred on black), laid out for a window of laidOutWidth x laidOutHeight.
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  bool imageShared = false;
  std::vector<std::uint32_t> imagePixels;  // the image's pixels where it is not shared
  PixelLayout layout;
  int laidOutWidth = 0, laidOutHeight = 0;
  std::array<std::uint32_t, 256> colours{};

  std::chrono::steady_clock::time_point screenSaverReset{};

  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    CloseWindow();
    if (inputMethod) XCloseIM(inputMethod);
    if (display) XCloseDisplay(display);
  }

  Atom operator[](AtomName name) const { return atoms[name]; }

  void FreeImage() {
    if (!image) return;
    if (imageShared) {
      // The display has read every frame put (each put waits for it). Its own attachment keeps
      // the segment until it has taken the detach; the program lets go of its view at once.
      XShmDetach(display, &segment);
      XFlush(display);
      shmdt(segment.shmaddr);
    }
    image->data = nullptr;  // the pixels are not Xlib's to free
    XDestroyImage(image);
    image = nullptr;
    imageShared = false;
    imagePixels = {};
  }

  // An image of width x height; shared with the display where it is on this machine, as the
  // display's memory is then written directly.
  bool MakeImage(int width, int height) {
    FreeImage();
    if (sharedMemory && MakeSharedImage(width, height)) return true;
    sharedMemory = false;  // a display elsewhere: no later image tries again
    imagePixels.assign(static_cast<std::size_t>(width) * height, 0);
    image = XCreateImage(display, visual, depth, ZPixmap, 0,
                         reinterpret_cast<char*>(imagePixels.data()), width, height, 32, width * 4);
    if (!image) {
      imagePixels.clear();
      return false;
    }
    // The pixels are in this machine's order; Xlib turns them for a display of the other.
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    return true;
  }

  bool MakeSharedImage(int width, int height) {
    image = XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &segment, width, height);
    if (!image) return false;
    const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * height;
    segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* address = segment.shmid >= 0 ? shmat(segment.shmid, nullptr, 0) : nullptr;
    if (address == reinterpret_cast<void*>(-1)) address = nullptr;
    bool attached = false;
    if (address) {
      segment.shmaddr = image->data = static_cast<char*>(address);
      segment.readOnly = False;
      const int errorsBefore = errorsSeen;
      attached =
          XShmAttach(display, &segment) && (XSync(display, False), errorsSeen == errorsBefore);
    }
    // Marked for removal at once: it goes when both sides have let go, even if the program
    // ends abruptly.
    if (segment.shmid >= 0) shmctl(segment.shmid, IPC_RMID, nullptr);
    if (attached) {
      imageShared = true;
      return true;
    }
    if (address) shmdt(address);
    image->data = nullptr;
    XDestroyImage(image);
    image = nullptr;
    return false;
  }

  // The image's first rows onto the window's rows from y.
  void Put(int y, int rows) {
    if (imageShared) {
      XShmPutImage(display, window, DefaultGC(display, screen), image, 0, 0, 0, y, image->width,
                   rows, False);
      // The display reads the shared pixels later: they must not change before it has.
      XSync(display, False);
    } else {
      // Xlib copies the pixels into its request at once.
      XPutImage(display, window, DefaultGC(display, screen), image, 0, 0, 0, y, image->width, rows);
    }
  }

  void CloseWindow() {
    if (!window) return;
    FreeImage();
    if (inputContext) XDestroyIC(inputContext);
    inputContext = nullptr;
    XDestroyWindow(display, window);
    XFlush(display);
    window = 0;
    activated = false;
    heldKeys.clear();
  }

  // The window's input context, for keys composed of several (dead keys, the compose key).
  void OpenInputContext() {
    if (!inputMethodTried) {
      inputMethodTried = true;
      if (XSupportsLocale()) {
        XSetLocaleModifiers("");
        inputMethod = XOpenIM(display, nullptr, nullptr, nullptr);
      }
    }
    if (!inputMethod || inputContext) return;
    inputContext = XCreateIC(inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                             XNClientWindow, window, XNFocusWindow, window, nullptr);
    if (!inputContext) return;
    long filtered = 0;
    XGetICValues(inputContext, XNFilterEvents, &filtered, nullptr);
    XSelectInput(display, window, kEventMask | filtered);
    XSetICFocus(inputContext);
  }

  Area Screen() const {
    return {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
  }

  // The largest whole scale at which a screen of width x height fits the room the desktop leaves.
  int FittingScale(int width, int height) const {
    const Area desktop = WorkArea();
    return WholeScale(width, height, desktop.width * kDesktopPercent / 100,
                      desktop.height * kDesktopPercent / 100);
  }

  // The part of the screen that panels leave free, as the window manager tells it.
  Area WorkArea() const {
    Area area = Screen();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root, atoms[kNetWorkArea], 0, 4, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32 && count >= 4) {
      const auto* values = reinterpret_cast<const long*>(data);  // Xlib's 32-bit items are longs
      if (values[2] > 0 && values[3] > 0) {
        area = {static_cast<int>(values[0]), static_cast<int>(values[1]),
                static_cast<int>(values[2]), static_cast<int>(values[3])};
      }
    }
    if (data) XFree(data);
    return area;
  }

  void SetTitle(const std::string& title) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
    const auto length = static_cast<int>(title.size());
    for (const Atom property : {Atom{XA_WM_NAME}, atoms[kNetWmName]}) {
      XChangeProperty(display, window, property, atoms[kUtf8String], 8, PropModeReplace, bytes,
                      length);
    }
  }

  // The window's size is fixed but in full screen, where the window manager sizes it.
  void SetSizeHints(bool fixed) {
    XSizeHints hints{};
    hints.flags = USPosition | PSize;
    hints.width = windowedWidth;
    hints.height = windowedHeight;
    if (fixed) {
      hints.flags |= PMinSize | PMaxSize;
      hints.min_width = hints.max_width = windowedWidth;
      hints.min_height = hints.max_height = windowedHeight;
    }
    XSetWMNormalHints(display, window, &hints);
  }

  // A message to the window manager about the window (through the root window, as it asks).
  void SendToWindowManager(Atom type, long first, long second, long third, long fourth) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = type;
    message.xclient.format = 32;
    message.xclient.data.l[0] = first;
    message.xclient.data.l[1] = second;
    message.xclient.data.l[2] = third;
    message.xclient.data.l[3] = fourth;
    XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &message);
  }
};

std::unique_ptr<X11WindowPresenter> X11WindowPresenter::Create() {
  auto x = std::make_unique<Connection>();
  x->display = XOpenDisplay(nullptr);
  if (!x->display) return nullptr;
  Display* display = x->display;
  x->screen = DefaultScreen(display);
  x->root = RootWindow(display, x->screen);
  x->visual = DefaultVisual(display, x->screen);
  x->depth = DefaultDepth(display, x->screen);

  // 24-bit true colour in 32-bit pixels, as nearly every display is today.
  XVisualInfo wanted{};
  wanted.visualid = XVisualIDFromVisual(x->visual);
  int found = 0;
  XVisualInfo* info = XGetVisualInfo(display, VisualIDMask, &wanted, &found);
  const bool trueColour = info && found > 0 && info->c_class == TrueColor &&
                          ComponentShift(info->red_mask, x->redShift) &&
                          ComponentShift(info->green_mask, x->greenShift) &&
                          ComponentShift(info->blue_mask, x->blueShift);
  if (info) XFree(info);
  int formats = 0;
  bool wholeWords = false;
  if (XPixmapFormatValues* format = XListPixmapFormats(display, &formats)) {
    for (int i = 0; i < formats; ++i) {
      if (format[i].depth == x->depth) wholeWords = format[i].bits_per_pixel == 32;
    }
    XFree(format);
  }
  if (!trueColour || !wholeWords) return nullptr;

  XSetErrorHandler(NoteError);
  // A key held down repeats as presses alone, without a release between them.
  XkbSetDetectableAutoRepeat(display, True, nullptr);
  XInternAtoms(display, const_cast<char**>(kAtomNames), kAtomCount, False, x->atoms.data());
  x->sharedMemory = XShmQueryExtension(display);
  return std::make_unique<X11WindowPresenter>(std::move(x));
}

X11WindowPresenter::X11WindowPresenter(std::unique_ptr<Connection> connection)
    : x_(std::move(connection)) {}

X11WindowPresenter::~X11WindowPresenter() {
  Close();
}

void X11WindowPresenter::Open(int width, int height) {
  if (x_->window && width > 0 && height > 0) {
    Reopen(width, height);
    return;
  }
  Close();
  if (width <= 0 || height <= 0) return;
  Connection& x = *x_;
  const Area screen = x.Screen();
  const int scale = x.FittingScale(width, height);
  x.windowedWidth = x.windowWidth = width * scale;
  x.windowedHeight = x.windowHeight = height * scale;
  x.laidOutWidth = x.laidOutHeight = 0;

  XSetWindowAttributes attributes{};
  attributes.background_pixel = 0;  // black
  attributes.border_pixel = 0;
  attributes.colormap = DefaultColormap(x.display, x.screen);
  attributes.event_mask = kEventMask;
  // Centred on the screen.
  x.window = XCreateWindow(x.display, x.root, (screen.width - x.windowWidth) / 2,
                           (screen.height - x.windowHeight) / 2, x.windowWidth, x.windowHeight, 0,
                           x.depth, InputOutput, x.visual,
                           CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
  if (!x.window) return;
  x.SetSizeHints(!fullScreen_);
  XWMHints wmHints{};
  wmHints.flags = InputHint | StateHint;
  wmHints.input = True;
  wmHints.initial_state = NormalState;
  std::string name = "vorlax";
  XClassHint classHint{name.data(), name.data()};
  XSetWMProperties(x.display, x.window, nullptr, nullptr, nullptr, 0, nullptr, &wmHints,
                   &classHint);
  Atom protocols[] = {x[kWmDeleteWindow], x[kNetWmPing]};
  XSetWMProtocols(x.display, x.window, protocols, 2);
  const long pid = getpid();
  XChangeProperty(x.display, x.window, x[kNetWmPid], XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  const Atom normal = x[kNetWmWindowTypeNormal];
  XChangeProperty(x.display, x.window, x[kNetWmWindowType], XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&normal), 1);
  if (fullScreen_) {
    const Atom state = x[kNetWmStateFullScreen];
    XChangeProperty(x.display, x.window, x[kNetWmState], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&state), 1);
  }
  x.SetTitle(Title());
  XMapRaised(x.display, x.window);
  XFlush(x.display);
  StartFrames(width, height);
}

// The window holds the screen that was open and the new one, each at its best whole scale:
// going back and forth between the two (the text screen and a picture) keeps its size.
void X11WindowPresenter::Reopen(int width, int height) {
  Connection& x = *x_;
  const int boxWidth = std::max(width, FrameWidth()), boxHeight = std::max(height, FrameHeight());
  const int scale = x.FittingScale(boxWidth, boxHeight);
  if (boxWidth * scale != x.windowedWidth || boxHeight * scale != x.windowedHeight) {
    x.windowedWidth = boxWidth * scale;
    x.windowedHeight = boxHeight * scale;
    x.SetSizeHints(!fullScreen_);
    if (!fullScreen_) {
      x.windowWidth = x.windowedWidth;
      x.windowHeight = x.windowedHeight;
      XResizeWindow(x.display, x.window, x.windowWidth, x.windowHeight);
    }
  }
  x.laidOutWidth = x.laidOutHeight = 0;
  StartFrames(width, height);
  XFlush(x.display);
}

void X11WindowPresenter::Close() {
  x_->CloseWindow();
  EndFrames();
  Pump();  // what the closed window still had to say goes
}

bool X11WindowPresenter::Showing() const {
  return x_->window != 0;
}

void X11WindowPresenter::ShowTitle(const std::string& title) {
  if (!x_->window) return;
  x_->SetTitle(title);
  XFlush(x_->display);
}

void X11WindowPresenter::Draw(int first, int end, bool newColours) {
  Connection& x = *x_;
  if (!x.window) return;
  if (newColours || x.laidOutWidth != x.windowWidth || x.laidOutHeight != x.windowHeight) {
    LayOut();
    Paint(0, x.windowHeight);
  } else {
    Paint(x.layout.top + first * x.layout.scale, x.layout.top + end * x.layout.scale);
  }
}

void X11WindowPresenter::LayOut() {
  Connection& x = *x_;
  const int width = FrameWidth(), height = FrameHeight();
  x.layout = CentreInWholePixels(width, height, x.windowWidth, x.windowHeight);
  x.laidOutWidth = x.windowWidth;
  x.laidOutHeight = x.windowHeight;
  for (std::size_t i = 0; i < x.colours.size(); ++i) {
    const PresenterColour& c = ShownPalette()[i];
    x.colours[i] = (std::uint32_t{c.red} << x.redShift) | (std::uint32_t{c.green} << x.greenShift) |
                   (std::uint32_t{c.blue} << x.blueShift);
  }
}

void X11WindowPresenter::Paint(int first, int end) {
  Connection& x = *x_;
  first = std::max(first, 0);
  end = std::min(end, x.windowHeight);
  if (!Drawn() || first >= end || x.windowWidth <= 0) return;
  const int width = x.windowWidth;
  if (!x.image || x.image->width != width) {
    const int rows = std::clamp(kStripBytes / (width * 4), 1, x.windowHeight);
    if (!x.MakeImage(width, rows)) return;
  }
  const auto pitch = static_cast<std::size_t>(x.image->bytes_per_line);
  const auto [scale, left, top] = x.layout;
  // The picture's columns that fall on the window.
  const int columns = std::clamp((width - left) / scale, 0, FrameWidth());
  const int pictureRows = FrameHeight() * scale;
  for (int y = first; y < end; y += x.image->height) {
    const int rows = std::min(x.image->height, end - y);
    for (int k = 0; k < rows; ++k) {
      auto* line = reinterpret_cast<std::uint32_t*>(x.image->data + k * pitch);
      const int row = y + k - top;  // of the scaled picture
      if (row < 0 || row >= pictureRows || columns == 0) {
        std::fill_n(line, width, 0u);  // black around the picture
        continue;
      }
      if (k > 0 && row % scale != 0) {  // the same picture row as the line above
        std::memcpy(line, x.image->data + (k - 1) * pitch, static_cast<std::size_t>(width) * 4);
        continue;
      }
      const std::uint8_t* source = ShownRow(row / scale);
      std::uint32_t* out = std::fill_n(line, left, 0u);
      for (int column = 0; column < columns; ++column) {
        out = std::fill_n(out, scale, x.colours[source[column]]);
      }
      std::fill(out, line + width, 0u);
    }
    x.Put(y, rows);
  }
  XFlush(x.display);
}

void X11WindowPresenter::ToggleFullScreen() {
  fullScreen_ = !fullScreen_;
  Connection& x = *x_;
  // The window manager may only size a window to the screen where its size is not fixed. The
  // picture is centred on the screen in whole pixels once the window has its new size.
  x.SetSizeHints(!fullScreen_);
  x.SendToWindowManager(x[kNetWmState], fullScreen_ ? 1 : 0,
                        static_cast<long>(x[kNetWmStateFullScreen]), 0, 1);
  XFlush(x.display);
}

void X11WindowPresenter::TakeEvents() {
  Connection& x = *x_;
  const auto now = std::chrono::steady_clock::now();
  if (x.window && now - x.screenSaverReset >= kScreenSaverInterval) {
    XResetScreenSaver(x.display);
    x.screenSaverReset = now;
  }
  while (XPending(x.display) > 0) {
    XEvent event;
    XNextEvent(x.display, &event);
    if (event.type == KeyPress && x.window && event.xkey.window == x.window) x.OpenInputContext();
    if (XFilterEvent(&event, None)) continue;  // a part of a composed key
    switch (event.type) {
      case KeyPress: {
        if (!x.window || event.xkey.window != x.window) break;
        XKeyEvent& key = event.xkey;
        // Composed text comes as a press of no key.
        const bool repeat = key.keycode != 0 && !x.heldKeys.insert(key.keycode).second;
        const KeySym keysym = XLookupKeysym(&key, 0);
        if (X11FullScreenKey(keysym, key.state)) {
          if (!repeat) ToggleFullScreen();
          break;
        }
        const int code = X11KeyCode(keysym, key.state);
        if (code != kKeyNone) Push(code);
        std::array<char, 64> text{};
        KeySym unused = 0;
        int length = 0;
        if (x.inputContext) {
          Status status = 0;
          length =
              Xutf8LookupString(x.inputContext, &key, text.data(), text.size(), &unused, &status);
          if (status != XLookupChars && status != XLookupBoth) length = 0;
        } else {
          length = XLookupString(&key, text.data(), text.size(), &unused, nullptr);
        }
        // Printable ASCII only: other characters have no code on this keyboard.
        for (int i = 0; i < std::clamp(length, 0, static_cast<int>(text.size())); ++i) {
          const auto c = static_cast<unsigned char>(text[i]);
          if (c >= 32 && c < 127) Push(c);
        }
        break;
      }
      case KeyRelease:
        x.heldKeys.erase(event.xkey.keycode);
        break;
      case FocusIn:
        if (x.inputContext && event.xfocus.window == x.window) XSetICFocus(x.inputContext);
        break;
      case FocusOut:
        if (x.inputContext && event.xfocus.window == x.window) XUnsetICFocus(x.inputContext);
        x.heldKeys.clear();
        break;
      case MappingNotify:
        XRefreshKeyboardMapping(&event.xmapping);
        break;
      case MapNotify:
        // Shown: brought to the front with the keyboard's focus, where a window manager does so.
        if (x.window && event.xmap.window == x.window && !x.activated) {
          x.activated = true;
          x.SendToWindowManager(x[kNetActiveWindow], 1, CurrentTime, 0, 0);
        }
        break;
      case Expose:
        // Shown again: drawn again from the frame shown.
        if (x.window && event.xexpose.window == x.window && event.xexpose.count == 0 &&
            x.laidOutWidth == x.windowWidth && x.laidOutHeight == x.windowHeight) {
          Paint(0, x.windowHeight);
        }
        break;
      case ConfigureNotify:
        if (x.window && event.xconfigure.window == x.window &&
            (event.xconfigure.width != x.windowWidth ||
             event.xconfigure.height != x.windowHeight)) {
          // Of another size: laid out afresh on an image of the new size.
          x.windowWidth = event.xconfigure.width;
          x.windowHeight = event.xconfigure.height;
          if (Drawn()) Draw(0, FrameHeight(), false);
        }
        break;
      case ClientMessage:
        if (event.xclient.message_type != x[kWmProtocols] || event.xclient.format != 32) break;
        if (static_cast<Atom>(event.xclient.data.l[0]) == x[kWmDeleteWindow]) {
          Push(kKeyEsc);  // the close button acts as Esc
        } else if (static_cast<Atom>(event.xclient.data.l[0]) == x[kNetWmPing]) {
          // The window manager asks whether the program still answers.
          event.xclient.window = x.root;
          XSendEvent(x.display, x.root, False, SubstructureNotifyMask | SubstructureRedirectMask,
                     &event);
        }
        break;
      default:
        break;
    }
  }
}
