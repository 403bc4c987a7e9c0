// A private X server (Xvfb) for end-to-end runs of the player: the screen read back
// through Xlib, the mouse and keyboard driven with xdotool.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

// Polls `done` every 50 ms until it holds or `seconds` have passed; the last answer.
bool wait_until(double seconds, const std::function<bool()>& done);

// A screen image as 0xRRGGBB values, top row first.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  std::vector<uint32_t> region(int x0, int y0, int w, int h) const;
};

// A 1024 x 768 screen with a white root window on a display number the server picks
// itself (so parallel tests never share one), stopped with the object.
class XServer {
 public:
  XServer() = default;
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  ~XServer();

  static bool available();  // Xvfb and xdotool are installed
  bool start(const std::string& log_path);
  const std::string& name() const { return name_; }  // ":N", for DISPLAY
  Screenshot grab();
  bool xdotool(const std::vector<std::string>& args);

 private:
  std::string name_;
  pid_t pid_ = -1;
  _XDisplay* display_ = nullptr;
};
