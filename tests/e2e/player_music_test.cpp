// The player's loading and playing on the music clock, as a process: in a real X window
// (Xvfb, SDL's dummy audio as the sound device) held by gdb at chosen points so the screen
// can be looked at, and without any display or sound device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "production_moments.h"
#include "tests/support/png_file.h"
#include "x_server.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const GDB = "/usr/bin/gdb";
constexpr uint32_t FACE = 0xD4D0C8;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }
bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool is_red(uint32_t c) { return (c >> 16) > 200 && ((c >> 8) & 0xFF) < 60 && (c & 0xFF) < 60; }
bool is_black(uint32_t c) { return c == 0; }
bool is_light(uint32_t c) { return (c >> 16) > 150 && ((c >> 8) & 0xFF) > 150 && (c & 0xFF) > 150; }

class PlayerUnderGdb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XServer::available() || access(GDB, X_OK) != 0) GTEST_SKIP() << "Xvfb, xdotool or gdb is not installed";
    dir_ = std::string(QV_BINARY_DIR) + "/player_music_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A fresh folder: the hand-over files of an earlier run must not be found.
    ASSERT_TRUE(run_child("/bin/rm", {"-rf", dir_}, 10.0).finished);
    ASSERT_TRUE(run_child("/bin/mkdir", {"-p", dir_}, 10.0).finished);
    ASSERT_TRUE(x_.start(dir_ + "/xvfb.log")) << "no X server could be started";
  }

  // gdb runs the player with the commands of `script`; its output goes to gdb.log.
  Child start_player(const std::string& script) {
    std::ofstream(dir_ + "/gdb.txt") << script;
    return start_child(GDB, {"-q", "-batch", "-x", dir_ + "/gdb.txt", "--args", QV_PLAYER},
                       {"DISPLAY=" + x_.name(), "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy"},
                       dir_ + "/gdb.log");
  }

  // Without a window manager the setup window's client area is at the screen's top-left.
  bool click_start() {
    if (!wait_until(60.0, [&] { return x_.grab().at(0, 0) == FACE; })) return false;
    return x_.xdotool({"mousemove", "45", "150", "click", "1"});
  }

  XServer x_;
  std::string dir_;
};

TEST_F(PlayerUnderGdb, LoadsBehindTheBarPlaysTheTrackAndEndsByItself) {
  // Held where loading has ended and playback is about to start, until the test has looked
  // at the screen: the last frame shown is the full bar.
  const std::string held = dir_ + "/held", go = dir_ + "/go";
  Child player = start_player("set pagination off\n"
                              "break music_play\n"
                              "run\n"
                              "shell touch " + held + "\n"
                              "shell while [ ! -e " + go + " ]; do sleep 0.05; done\n"
                              "delete\n"
                              "continue\n"
                              "quit $_exitcode\n");
  ChildGuard guard{player};
  ASSERT_TRUE(click_start());
  ASSERT_TRUE(wait_until(90.0, [&] { return exists(held); })) << "loading did not end; see " << dir_ << "/gdb.log";
  const Screenshot shot = x_.grab();
  write_png(dir_ + "/bar.png", shot.pixels, shot.width, shot.height);
  const Clock::time_point play = Clock::now();
  std::ofstream(go).close();
  ChildResult r = wait_child(player, 240.0);
  const double played = seconds_since(play);
  ASSERT_TRUE(r.finished) << r.stderr_text;
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  // The 128-second production ends the run from its last second on, never earlier.
  EXPECT_GE(played, 127.0);
  EXPECT_LT(played, 200.0);

  // The 640 x 480 frame is scaled into the 630 x 451 client area at the screen's top-left:
  // the bar spans x 126..504 and y 203..248 there.
  ASSERT_EQ(shot.width, 1024);
  for (int x : {140, 200, 315, 400, 490}) EXPECT_TRUE(is_red(shot.at(x, 226))) << x;
  for (int y : {215, 226, 236}) EXPECT_TRUE(is_red(shot.at(315, y))) << y;
  for (auto [x, y] : {std::pair{20, 20}, std::pair{315, 150}, std::pair{315, 300}, std::pair{60, 226},
                      std::pair{570, 226}})
    EXPECT_TRUE(is_black(shot.at(x, y))) << x << ", " << y;
  bool frame_top = false, frame_left = false;
  for (int y = 195; y < 212; ++y) frame_top |= is_light(shot.at(315, y));
  for (int x = 118; x < 134; ++x) frame_left |= is_light(shot.at(x, 226));
  EXPECT_TRUE(frame_top && frame_left) << "the white frame around the bar";
}

TEST_F(PlayerUnderGdb, EscDuringLoadingEndsBeforeTheFirstFrame) {
  // ESC goes down at the first loading step and stays down; a frame tick would be a fault.
  Child player = start_player("set pagination off\n"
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
  ChildGuard guard{player};
  ASSERT_TRUE(click_start());
  ChildResult r = wait_child(player, 90.0);
  ASSERT_TRUE(r.finished) << r.stderr_text;
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
}

// The player in fullscreen at 640 x 480 shows its frames unscaled in the middle of the
// screen. Held by gdb where loading has ended, the screen shows the full bar; then each
// chosen moment's frame is presented on a test clock: the timeline time that frame_tick
// hands to render_frame (its first float argument, in xmm0 by the calling convention) is
// replaced by the moment, and the player is held again at the next frame's start, while the
// frame just presented is on the screen, so the test can compare it with the golden image.
// Then the production plays on, on the music's clock, to its end.
TEST_F(PlayerUnderGdb, PresentsTheGoldenFramesAtChosenMomentsAndPlaysToTheEnd) {
  const std::vector<double>& moments = production_moments();
  auto hand_over = [&](const std::string& name) {
    return "shell touch " + dir_ + "/held_" + name + "\n" + "shell while [ ! -e " + dir_ + "/go_" + name +
           " ]; do sleep 0.05; done\n";
  };
  std::string script = "set pagination off\nbreak music_play\nrun\n" + hand_over("bar") +
                       "delete\nbreak *render_frame\ncontinue\n";
  for (size_t i = 0; i < moments.size(); ++i) {
    script += "set var $xmm0.v4_float[0] = " + std::to_string(moments[i]) + "\ncontinue\n" + hand_over(std::to_string(i));
  }
  script += "delete\ncontinue\nquit $_exitcode\n";
  Child player = start_player(script);
  ChildGuard guard{player};
  ASSERT_TRUE(wait_until(60.0, [&] { return x_.grab().at(0, 0) == FACE; })) << "the setup window did not appear";
  ASSERT_TRUE(x_.xdotool({"mousemove", "30", "20", "click", "1"}));  // Fullscreen
  ASSERT_TRUE(click_start());

  // The picture's place: centred on the 1024 x 768 screen.
  constexpr int W = 640, H = 480;
  auto picture = [&] {
    const Screenshot shot = x_.grab();
    return shot.region((shot.width - W) / 2, (shot.height - H) / 2, W, H);
  };
  // Compares the picture with a golden image (at full or half size) until it matches or a
  // few seconds pass, the server showing the frame a moment after it was presented; what
  // the screen showed is written beside the build either way.
  auto expect_picture = [&](const std::string& golden_path, bool halved, const std::string& got_path) {
    std::vector<uint32_t> golden, got;
    int gw = 0, gh = 0;
    const bool read = read_png(golden_path, &golden, &gw, &gh);
    const bool same = wait_until(5.0, [&] {
      got = halved ? half_size(picture(), W, H) : picture();
      return read && got == golden;
    });
    write_png(got_path, got, halved ? W / 2 : W, halved ? H / 2 : H);
    EXPECT_TRUE(read) << "no golden " << golden_path << "; the screen is in " << got_path;
    EXPECT_TRUE(same) << "compare " << got_path << " with " << golden_path;
  };
  auto wait_held = [&](const std::string& name) {
    return wait_until(120.0, [&] { return exists(dir_ + "/held_" + name); });
  };
  auto go_on = [&](const std::string& name) { std::ofstream(dir_ + "/go_" + name).close(); };

  ASSERT_TRUE(wait_held("bar")) << "loading did not end; see " << dir_ << "/gdb.log";
  expect_picture(std::string(QV_SOURCE_DIR) + "/tests/app/golden/loading_bar_1.png", false, dir_ + "/bar.png");
  go_on("bar");
  for (size_t i = 0; i < moments.size(); ++i) {
    SCOPED_TRACE(frame_name(moments[i]));
    ASSERT_TRUE(wait_held(std::to_string(i))) << "no frame was presented; see " << dir_ << "/gdb.log";
    expect_picture(golden_frame_path(moments[i]), true, dir_ + "/half_" + frame_name(moments[i]));
    go_on(std::to_string(i));
  }
  ChildResult r = wait_child(player, 240.0);
  ASSERT_TRUE(r.finished) << r.stderr_text;
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
}

TEST(PlayerWithoutDisplayOrSound, PlaysOnTheClockAndEndsByItself) {
  // No display (the headless script presses Start) and no sound device: ALSA asked for
  // one that is not there, so its library has errors to report.
  const Clock::time_point start = Clock::now();
  ChildResult r = run_child(QV_PLAYER, {}, 240.0,
                            {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_AUDIODRIVER=alsa",
                             "AUDIODEV=qv-no-such-device"});
  const double elapsed = seconds_since(start);
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  // The 128-second production on the wall clock, ended from its last second on.
  EXPECT_GE(elapsed, 127.0);
  // The sound box's line and nothing else: neither the sound nor the video libraries speak.
  EXPECT_EQ(r.stderr_text, "MessageBox [Error] Error: Can't initialise sound device. maybe BASS has screwed up.\n");
}

}  // namespace
