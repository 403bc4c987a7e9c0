// The real player in a real X window: an Xvfb server of its own, the mouse and keyboard
// driven with xdotool, the screen read back through Xlib.
#include <gtest/gtest.h>
#include <unistd.h>
// After gtest: Xlib's macros (None, Bool, ...) would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "tests/support/png_file.h"

namespace {

const char* const XVFB = "/usr/bin/Xvfb";
const char* const XDOTOOL = "/usr/bin/xdotool";
constexpr uint32_t FACE = 0xD4D0C8;
constexpr uint32_t WHITE = 0xFFFFFF;

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool wait_until(double seconds, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

struct Screenshot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  std::vector<uint32_t> region(int x0, int y0, int w, int h) const {
    std::vector<uint32_t> out;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) out.push_back(at(x, y));
    return out;
  }
};

// An X server on a free display number, white root window, gone with the object.
class XServer {
 public:
  bool start() {
    for (int n = 87; n < 140; ++n) {
      if (exists("/tmp/.X" + std::to_string(n) + "-lock") || exists("/tmp/.X11-unix/X" + std::to_string(n))) continue;
      name_ = ":" + std::to_string(n);
      server_ = start_child(XVFB, {name_, "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-wr"}, {},
                            std::string(QV_BINARY_DIR) + "/xvfb.log");
      if (wait_until(10.0, [&] { return (display_ = XOpenDisplay(name_.c_str())) != nullptr; })) return true;
      stop_child(server_);
    }
    return false;
  }
  ~XServer() {
    if (display_) XCloseDisplay(display_);
    stop_child(server_);
  }
  const std::string& name() const { return name_; }

  Screenshot grab() {
    Screenshot s;
    Window root = DefaultRootWindow(display_);
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, root, &attributes);
    XImage* image = XGetImage(display_, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) return s;
    s.width = attributes.width;
    s.height = attributes.height;
    s.pixels.resize(static_cast<size_t>(s.width) * s.height);
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) s.pixels[static_cast<size_t>(y) * s.width + x] = XGetPixel(image, x, y) & 0xFFFFFF;
    XDestroyImage(image);
    return s;
  }

  bool xdotool(const std::vector<std::string>& args) {
    ChildResult r = run_child(XDOTOOL, args, 10.0, {"DISPLAY=" + name_});
    return r.finished && r.exit_code == 0;
  }

 private:
  std::string name_;
  Child server_;
  Display* display_ = nullptr;
};

int differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

TEST(PlayerUnderXvfb, SetupWindowStartMainWindowAndEscape) {
  if (!exists(XVFB) || !exists(XDOTOOL)) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  XServer x;
  ASSERT_TRUE(x.start()) << "no X server could be started";
  const std::string out = std::string(QV_BINARY_DIR) + "/";
  // SDL's dummy audio stands in for a sound device, so no sound box waits for a click.
  Child player = start_child(QV_PLAYER, {}, {"DISPLAY=" + x.name(), "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy"},
                             out + "xvfb_player.stderr");
  ChildGuard guard{player};
  ASSERT_GT(player.pid, 0);

  // Without a window manager the windows' client areas sit at the top-left of the screen.
  Screenshot setup;
  bool shown = wait_until(20.0, [&] {
    setup = x.grab();
    return setup.width > 0 && setup.at(0, 0) == FACE && setup.at(293, 174) == FACE && setup.at(294, 0) == WHITE;
  });
  write_png(out + "xvfb_setup_window.png", setup.pixels, setup.width, setup.height);
  ASSERT_TRUE(shown) << "the setup window did not appear; see xvfb_setup_window.png";

  // The setup window as laid out, pixel for pixel (given a moment to finish showing).
  std::vector<uint32_t> golden;
  int gw = 0, gh = 0;
  const std::string golden_path = std::string(QV_SOURCE_DIR) + "/tests/e2e/golden/setup_window.png";
  ASSERT_TRUE(read_png(golden_path, &golden, &gw, &gh)) << golden_path;
  ASSERT_EQ(gw, 294);
  ASSERT_EQ(gh, 175);
  std::vector<uint32_t> client;
  wait_until(5.0, [&] {
    client = x.grab().region(0, 0, 294, 175);
    return differing(client, golden) == 0;
  });
  write_png(out + "xvfb_setup_client.png", client, 294, 175);
  EXPECT_EQ(differing(client, golden), 0) << "compare xvfb_setup_client.png with " << golden_path;

  // The resolution list opened with the mouse and "800x600x32" picked, then Start: the main
  // window's client area is 790 x 571 and shows the cleared frames.
  ASSERT_TRUE(x.xdotool({"mousemove", "190", "60", "click", "1"}));
  ASSERT_TRUE(wait_until(5.0, [&] { return x.grab().at(250, 90) == WHITE; })) << "the list did not open";
  ASSERT_TRUE(x.xdotool({"mousemove", "190", "94", "click", "1"}));
  ASSERT_TRUE(x.xdotool({"mousemove", "45", "150", "click", "1"}));
  Screenshot playing;
  // Loading shows its bar first; the played frames are cleared all over.
  const std::vector<uint32_t> black(790 * 571, 0);
  bool cleared = wait_until(60.0, [&] {
    playing = x.grab();
    return playing.at(790, 0) == WHITE && playing.at(0, 571) == WHITE &&
           differing(playing.region(0, 0, 790, 571), black) == 0;
  });
  write_png(out + "xvfb_main_window.png", playing.pixels, playing.width, playing.height);
  ASSERT_TRUE(cleared) << "no cleared main window of 790 x 571; see xvfb_main_window.png";

  ASSERT_TRUE(x.xdotool({"mousemove", "300", "200", "key", "Escape"}));
  ChildResult r = wait_child(player, 30.0);
  ASSERT_TRUE(r.finished) << r.stderr_text;
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
}

}  // namespace
