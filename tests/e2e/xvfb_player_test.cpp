// The real player in a real X window: an Xvfb server of its own, the mouse and keyboard
// driven with xdotool, the screen read back through Xlib.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "tests/support/png_file.h"
#include "x_server.h"

namespace {

constexpr uint32_t FACE = 0xD4D0C8;
constexpr uint32_t WHITE = 0xFFFFFF;

int differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

TEST(PlayerUnderXvfb, SetupWindowStartMainWindowAndEscape) {
  if (!XServer::available()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  const std::string out = std::string(QV_BINARY_DIR) + "/";
  XServer x;
  ASSERT_TRUE(x.start(out + "xvfb.log")) << "no X server could be started";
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
  // Loading shows its bar first (red); then the intro's title fades in, warm white, in the
  // upper middle of the frame.
  bool titled = wait_until(60.0, [&] {
    playing = x.grab();
    if (playing.at(790, 0) != WHITE || playing.at(0, 571) != WHITE) return false;
    if (playing.at(4, 4) == WHITE || playing.at(4, 4) == FACE) return false;
    bool title = false;
    for (int py = 170; py < 290; py += 2) {
      for (int px = 100; px < 690; px += 2) {
        const uint32_t c = playing.at(px, py);
        const uint32_t r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
        if (r > 200 && g < 80 && b < 80) return false;
        title |= r > 200 && g > 150 && b > 90 && b < 230 && r > b + 20;
      }
    }
    return title;
  });
  write_png(out + "xvfb_main_window.png", playing.pixels, playing.width, playing.height);
  ASSERT_TRUE(titled) << "no title in a main window of 790 x 571; see xvfb_main_window.png";

  ASSERT_TRUE(x.xdotool({"mousemove", "300", "200", "key", "Escape"}));
  ChildResult r = wait_child(player, 30.0);
  ASSERT_TRUE(r.finished) << r.stderr_text;
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
}

// Fullscreen where the display keeps its mode (Xvfb has one): the whole screen is black but
// for the picture, 640 x 480 at its size in the middle; ESC (or the music's end) then ends
// the run with 0.
TEST(PlayerUnderXvfb, FullscreenCoversTheScreenInBlackWithThePictureCentred) {
  if (!XServer::available()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  const std::string out = std::string(QV_BINARY_DIR) + "/";
  XServer x;
  ASSERT_TRUE(x.start(out + "xvfb_fullscreen.log")) << "no X server could be started";
  Child player = start_child(QV_PLAYER, {}, {"DISPLAY=" + x.name(), "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy"},
                             out + "xvfb_fullscreen.stderr");
  ChildGuard guard{player};
  ASSERT_GT(player.pid, 0);
  ASSERT_TRUE(wait_until(20.0, [&] {
    Screenshot s = x.grab();
    return s.width > 0 && s.at(0, 0) == FACE;
  })) << "the setup window did not appear";
  ASSERT_TRUE(x.xdotool({"mousemove", "30", "20", "click", "1"}));  // Fullscreen
  ASSERT_TRUE(x.xdotool({"mousemove", "45", "150", "click", "1"}));  // Start

  // The screen black all over but for the 640 x 480 picture in its middle, which shows
  // whatever the player draws (the loading bar, then the production).
  Screenshot screen;
  const bool covered = wait_until(60.0, [&] {
    screen = x.grab();
    if (screen.width < 640 || screen.height < 480) return false;
    const int x0 = (screen.width - 640) / 2, y0 = (screen.height - 480) / 2;
    // The production playing inside (not the loading bar's red, white and greys, nor the
    // black of the server before the window maps): ESC pressed while loading is lost.
    bool drawn = false;
    auto played = [](uint32_t c) {
      const uint32_t r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
      return !(r == g && g == b) && !(r > 150 && g < 80 && b < 80);
    };
    for (int y = 0; y < screen.height; ++y) {
      for (int px = 0; px < screen.width; ++px) {
        const bool inside = px >= x0 && px < x0 + 640 && y >= y0 && y < y0 + 480;
        if (!inside && screen.at(px, y) != 0) return false;
        drawn |= inside && played(screen.at(px, y));
      }
    }
    return drawn;
  });
  write_png(out + "xvfb_fullscreen.png", screen.pixels, screen.width, screen.height);
  ASSERT_TRUE(covered) << "the screen was not black around a centred picture; see xvfb_fullscreen.png";

  ASSERT_TRUE(x.xdotool({"key", "Escape"}));
  ChildResult r = wait_child(player, 30.0);
  ASSERT_TRUE(r.finished) << r.stderr_text;
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
}

struct Region {
  int x = 0, y = 0, w = 0, h = 0;
};

// Reads a golden image and compares the screen region it covers, centred on the screen;
// what the screen showed is written beside the build either way. Returns that region.
Region expect_centred_golden(XServer& x, const std::string& name) {
  const std::string out = std::string(QV_BINARY_DIR) + "/xvfb_" + name + ".png";
  const std::string golden_path = std::string(QV_SOURCE_DIR) + "/tests/e2e/golden/" + name + ".png";
  std::vector<uint32_t> golden;
  int gw = 0, gh = 0;
  std::vector<uint32_t> got;
  Region at{};
  if (!read_png(golden_path, &golden, &gw, &gh)) {
    wait_until(5.0, [] { return false; });
    Screenshot screen = x.grab();
    write_png(out, screen.pixels, screen.width, screen.height);
    ADD_FAILURE() << "no golden " << golden_path << "; the screen is in " << out;
    return at;
  }
  bool same = wait_until(20.0, [&] {
    Screenshot screen = x.grab();
    if (screen.width < gw || screen.height < gh) return false;
    at = {(screen.width - gw) / 2, (screen.height - gh) / 2, gw, gh};
    got = screen.region(at.x, at.y, gw, gh);
    return differing(got, golden) == 0;
  });
  if (!got.empty()) write_png(out, got, gw, gh);
  EXPECT_TRUE(same) << "compare " << out << " with " << golden_path;
  return at;
}

// A start-up failure under a display shows a real box (frame, caption, text, OK) in the
// middle of the screen; a click on OK, Enter, Space or ESC answers it, and the program then
// ends with its exit code.
TEST(PlayerUnderXvfb, FailureBoxIsShownAndItsAnswerEndsTheRun) {
  if (!XServer::available()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  const std::string out = std::string(QV_BINARY_DIR) + "/";
  const std::vector<std::string> answers[] = {{"click", "1"}, {"key", "Return"}, {"key", "space"}, {"key", "Escape"}};
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer[1]);
    XServer x;
    ASSERT_TRUE(x.start(out + "xvfb_box.log")) << "no X server could be started";
    // The fullscreen check box ticked, then Start: the refused mode fails device creation.
    Child player = start_child(QV_SCRIPTED,
                               {"--refuse-fullscreen", "--click", "setup", "30", "20", "0", "--click", "setup", "45",
                                "150", "0"},
                               {"DISPLAY=" + x.name(), "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy"},
                               out + "xvfb_box.stderr");
    ChildGuard guard{player};
    ASSERT_GT(player.pid, 0);
    const Region box = expect_centred_golden(x, "failure_box");
    ASSERT_GT(box.w, 0);

    // OK sits centred at the bottom, its 23-pixel height 15 pixels above the box's lower edge.
    // The pointer first: without a window manager the keyboard follows it.
    std::vector<std::string> args = {"mousemove", std::to_string(box.x + box.w / 2),
                                     std::to_string(box.y + box.h - 15 - 12), "sleep", "0.3"};
    args.insert(args.end(), answer.begin(), answer.end());
    ASSERT_TRUE(x.xdotool(args));
    ChildResult r = wait_child(player, 30.0);
    ASSERT_TRUE(r.finished) << r.stderr_text;
    EXPECT_EQ(r.exit_code, 1) << r.stderr_text;
    EXPECT_EQ(r.stderr_text, "MessageBox [error] couldnt create device.\n");
  }
}

}  // namespace
