// The real player in a real X window (Xvfb), held by gdb at chosen points so the screen can be
// looked at: the loading bar when loading has finished, and the end of the run.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool have_program(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string shell_output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// An X server of its own, stopped when the test ends. The server picks a free display
// number itself and reports it (-displayfd), so parallel tests cannot take the same one.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char ch = 0;
    while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  std::string display_;
  pid_t pid_ = -1;
};

// A child process: /bin/sh -c command, with a deadline.
class Process {
 public:
  explicit Process(const std::string& command) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Process() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // Exit code, or -1 when the process did not end within `seconds`.
  int wait(double seconds) {
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
};

// An X window dump (ZPixmap, 24 or 32 bits per pixel) read into 0xRRGGBB values.
struct Screenshot {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(uint32_t x, uint32_t y) const { return pixels[y * width + x]; }
};

uint32_t be32(const std::vector<uint8_t>& d, size_t at) {
  return uint32_t{d[at]} << 24 | uint32_t{d[at + 1]} << 16 | uint32_t{d[at + 2]} << 8 | d[at + 3];
}

bool read_xwd(const std::string& path, Screenshot* out) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (d.size() < 100) return false;
  uint32_t header = be32(d, 0), width = be32(d, 16), height = be32(d, 20), byte_order = be32(d, 28);
  uint32_t bytes = be32(d, 44) / 8, line = be32(d, 48), colours = be32(d, 76);
  size_t start = header + size_t{colours} * 12;
  if ((bytes != 3 && bytes != 4) || d.size() < start + size_t{line} * height) return false;
  out->width = width;
  out->height = height;
  out->pixels.resize(size_t{width} * height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = &d[start + size_t{y} * line + size_t{x} * bytes];
      uint32_t v = 0;
      for (uint32_t i = 0; i < bytes; ++i) v |= uint32_t{p[byte_order == 0 ? i : bytes - 1 - i]} << (8 * i);
      out->pixels[size_t{y} * width + x] = v & 0xFFFFFF;
    }
  return true;
}

bool is_red(uint32_t c) { return (c >> 16) > 200 && ((c >> 8) & 0xFF) < 60 && (c & 0xFF) < 60; }
bool is_black(uint32_t c) { return c == 0; }
bool is_light(uint32_t c) { return (c >> 16) > 150 && ((c >> 8) & 0xFF) > 150 && (c & 0xFF) > 150; }

class PlayerUnderXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "gdb", "xdotool", "xwd"})
      if (!have_program(tool)) GTEST_SKIP() << tool << " is not installed";
    player_ = std::string(QV_BINARY_DIR) + "/qv";
    if (!exists(player_)) GTEST_SKIP() << "the player is not built";
    dir_ = std::string(::testing::TempDir()) + "qv_xvfb_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::system(("mkdir -p " + dir_).c_str());
    ASSERT_FALSE(server_.display().empty()) << "no X server could be started";
  }

  // The run's files stay for a person to look at only when the test failed.
  void TearDown() override {
    if (!dir_.empty() && !HasFailure()) std::system(("rm -rf " + dir_).c_str());
  }

  std::string env() const { return "DISPLAY=" + server_.display() + " SDL_AUDIODRIVER=dummy "; }

  // Clicks Start in the setup window once it shows, until the window has gone.
  bool click_start() {
    auto deadline = Clock::now() + std::chrono::seconds(30);
    bool clicked = false;
    while (Clock::now() < deadline) {
      std::string id = shell_output(env() + "xdotool search --name '^Setup$' 2>/dev/null | head -1");
      if (id.empty()) {
        if (clicked) return true;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let it map and draw
        clicked |= std::system((env() + "xdotool mousemove --window " + id + " 45 150 click 1").c_str()) == 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  void write_script(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name) << text;
  }

  Xvfb server_;
  std::string player_, dir_;
};

TEST_F(PlayerUnderXvfb, LoadsBehindTheBarPlaysTheTrackAndEndsByItself) {
  // Held where loading has ended and playback is about to start: the last frame shown is
  // the full bar. The screen is dumped there, and the time to the end of the run measured.
  write_script("gdb.txt",
               "set pagination off\n"
               "break music_play\n"
               "run\n"
               "shell xwd -root -silent -display " + server_.display() + " > " + dir_ + "/bar.xwd; date +%s.%N > " +
                   dir_ + "/play_time\n"
               "delete\n"
               "continue\n"
               "shell date +%s.%N > " + dir_ + "/end_time\n"
               "quit $_exitcode\n");
  Process player(env() + "gdb -q -batch -x " + dir_ + "/gdb.txt --args " + player_ + " > " + dir_ +
                 "/gdb.log 2>&1");
  ASSERT_TRUE(click_start());
  int code = player.wait(90.0);
  ASSERT_EQ(code, 0) << "see " << dir_ << "/gdb.log";

  double played = std::stod(shell_output("cat " + dir_ + "/end_time")) -
                  std::stod(shell_output("cat " + dir_ + "/play_time"));
  // The 8-second track ends the run from its last second on.
  EXPECT_GE(played, 7.0);
  EXPECT_LT(played, 9.0);

  Screenshot shot;
  ASSERT_TRUE(read_xwd(dir_ + "/bar.xwd", &shot));
  // The 640 x 480 frame is scaled into the 630 x 451 client area at the screen's top-left:
  // the bar spans x 126..504 and y 203..248 there.
  for (uint32_t x : {140u, 200u, 315u, 400u, 490u}) EXPECT_TRUE(is_red(shot.at(x, 226))) << x;
  for (uint32_t y : {215u, 226u, 236u}) EXPECT_TRUE(is_red(shot.at(315, y))) << y;
  for (auto [x, y] : {std::pair{20u, 20u}, std::pair{315u, 150u}, std::pair{315u, 300u}, std::pair{60u, 226u},
                      std::pair{570u, 226u}})
    EXPECT_TRUE(is_black(shot.at(x, y))) << x << ", " << y;
  bool frame_top = false, frame_left = false;
  for (uint32_t y = 195; y < 212; ++y) frame_top |= is_light(shot.at(315, y));
  for (uint32_t x = 118; x < 134; ++x) frame_left |= is_light(shot.at(x, 226));
  EXPECT_TRUE(frame_top && frame_left) << "the white frame around the bar";
}

TEST_F(PlayerUnderXvfb, EscDuringLoadingEndsBeforeTheFirstFrame) {
  // ESC goes down at the first loading step and stays down; a frame tick would be a fault.
  write_script("gdb.txt",
               "set pagination off\n"
               "break show_load_progress\n"
               "run\n"
               "shell xdotool mousemove 100 100 keydown Escape\n"
               "delete\n"
               "break frame_tick\n"
               "commands\n"
               "  kill\n"
               "  quit 99\n"
               "end\n"
               "continue\n"
               "shell xdotool keyup Escape\n"
               "quit $_exitcode\n");
  Process player(env() + "gdb -q -batch -x " + dir_ + "/gdb.txt --args " + player_ + " > " + dir_ +
                 "/gdb.log 2>&1");
  ASSERT_TRUE(click_start());
  EXPECT_EQ(player.wait(60.0), 0) << "see " << dir_ << "/gdb.log";
}

TEST(PlayerWithoutDisplayOrSound, PlaysOnTheClockAndEndsByItself) {
  std::string player = std::string(QV_BINARY_DIR) + "/qv";
  if (!exists(player)) GTEST_SKIP() << "the player is not built";
  std::string log = std::string(::testing::TempDir()) + "qv_no_sound_" + std::to_string(::getpid()) + ".log";
  // No display (the headless script presses Start) and no sound device.
  auto start = Clock::now();
  Process run("env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=qv-no-such-driver " + player + " 2> " + log);
  int code = run.wait(60.0);
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_EQ(code, 0);
  // The 8-second track on the wall clock, ended from its last second on.
  EXPECT_GE(elapsed, 7.0);
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("MessageBox [Error] Error: Can't initialise sound device. maybe BASS has screwed up."),
            std::string::npos)
      << text;
  if (!::testing::Test::HasFailure()) std::remove(log.c_str());
}

}  // namespace
