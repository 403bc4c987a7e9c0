/*
 * Runs an Xvfb process for the tests, reads its screen and sends it input. start() must succeed
 * before the other member calls are of use: it forks the server, learns the display number through
 * a pipe and keeps one Xlib connection open. grab() reads through that connection, while xdotool()
 * runs as a separate child process that finds the same server by the DISPLAY name start() stored.
 * The destructor closes the connection first and then stops the server.
 */
#include "x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "child_process.h"

namespace {

const char* const XVFB = "/usr/bin/Xvfb";
const char* const XDOTOOL = "/usr/bin/xdotool";

}  // namespace

bool wait_until(double seconds, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Asks once more after the deadline, so a condition that came true during the last sleep still
  // counts.
  return done();
}

std::vector<uint32_t> Screenshot::region(int x0, int y0, int w, int h) const {
  std::vector<uint32_t> out;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) out.push_back(at(x, y));
  return out;
}

bool XServer::available() { return access(XVFB, X_OK) == 0 && access(XDOTOOL, X_OK) == 0; }

bool XServer::start(const std::string& log_path) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    // The write end survives execl because pipe() sets no close-on-exec flag; the server is told
    // its number as text.
    const std::string fd = std::to_string(fds[1]);
    execl(XVFB, XVFB, "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-wr",
          "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's copy still open, a server that died early would give no end of file, and the
  // read loop would sit out its 10-second poll.
  close(fds[1]);
  // The server writes its display number once it accepts connections.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char ch = 0;
  while (poll(&p, 1, 10000) > 0 && read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
  close(fds[0]);
  if (pid_ <= 0 || number.empty()) return false;
  name_ = ":" + number;
  return wait_until(10.0, [&] { return (display_ = XOpenDisplay(name_.c_str())) != nullptr; });
}

XServer::~XServer() {
  if (display_) XCloseDisplay(display_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

Screenshot XServer::grab() {
  Screenshot s;
  if (!display_) return s;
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

bool XServer::xdotool(const std::vector<std::string>& args) {
  ChildResult r = run_child(XDOTOOL, args, 10.0, {"DISPLAY=" + name_});
  return r.finished && r.exit_code == 0;
}
