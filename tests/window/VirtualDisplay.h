#pragma once
// A virtual X display of its own for a test (Xvfb on a free display number, stopped with the
// object) and what a person does on it: finding a program's window by its title, moving the
// pointer, clicking (either button), turning the wheel, typing, resizing and closing the window
// through the X server's own input (XTest) and requests, and reading the window's pixels back.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempHome.h"

typedef struct _XDisplay Display;

namespace windowtests {

struct Pixel {
  int red = 0, green = 0, blue = 0;
};

// A window's picture as read back: `width` x `height` pixels, row by row. A point outside it
// (as in the empty picture of a window not shown) reads as black, so that a look at a window
// that never came fails its check instead of reading past the pixels.
struct WindowPicture {
  int width = 0, height = 0;
  std::vector<Pixel> pixels;
  Pixel at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    return pixels[static_cast<std::size_t>(y * width + x)];
  }
};

class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":N", for DISPLAY; empty when the display could not start (the reason in `error()`).
  const std::string& name() const { return name_; }
  const std::string& error() const { return error_; }

  // Waits up to `seconds` for a window titled `title` to be shown; true when it is, and it then
  // has the keyboard focus, as a window manager would give a newly shown window.
  bool waitForWindow(const std::string& title, double seconds);

  // At window coordinates.
  void click(int x, int y, int clicks = 1);
  void rightClick(int x, int y);
  // Moves the pointer to `x`, `y` with no button held, as a person moving the mouse does.
  void movePointer(int x, int y);
  // Notches of the wheel at `x`, `y`: positive away from the user.
  void wheel(int x, int y, int notches);
  // Asks for a new size of the window, as a person dragging its corner does.
  void resize(int width, int height);
  // Types `text` (printable ASCII) key by key, with Shift where the keyboard needs it.
  void type(const std::string& text);
  // Types `text` (UTF-8, any characters) as a typing tool does: a character outside the keyboard
  // map is bound to a spare key for a moment, the key pressed, and the binding undone. False when
  // the tool failed.
  bool typeOutsideTheMap(const std::string& text);
  // A named key ("Return", "BackSpace", "Home", "a"), with Control held when asked.
  void key(const std::string& name, bool control = false);
  // Switches the display's keyboard layout (an XKB layout name, "de"), as a person switching
  // layouts does; false when it could not be switched.
  bool setKeyboardLayout(const std::string& layout);
  // Asks the window to close as a window manager's close button does.
  void closeWindow();
  // Stops the display server, as a machine too busy to run it does: nothing asked of it is
  // answered until `resume`. Nothing else here may be used meanwhile.
  void pause();
  void resume();
  WindowPicture picture();

 private:
  void sync();
  void moveTo(int x, int y);
  void pressButton(unsigned button);

  testsupport::TempHome folder_;
  std::unique_ptr<testsupport::ChildProcess> server_;
  std::string name_;
  std::string error_;
  Display* display_ = nullptr;
  std::string title_;
  unsigned long window_ = 0;
};

}  // namespace windowtests
