// The loading bar as the player shows it: the main window and device of a started player
// (640 x 480, no antialiasing), the frame each step presents against a golden image.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/loading_bar.h"
#include "shell_fixture.h"
#include "tests/support/golden_image.h"

namespace shell_tests {
namespace {

using LoadingBarGolden = Shell;

TEST_F(LoadingBarGolden, EmptyHalfAndFullBarsAsPresented) {
  ASSERT_TRUE(start({click_start()}));
  std::vector<uint32_t> frame;
  uint32_t width = 0, height = 0;
  platform::testing::set_frame_capture([&](const uint32_t* pixels, uint32_t w, uint32_t h) {
    frame.assign(pixels, pixels + size_t{w} * h);
    width = w;
    height = h;
  });
  struct Case {
    float progress;
    const char* name;
  };
  for (Case c : {Case{0.0f, "loading_bar_0"}, Case{0.5f, "loading_bar_0_5"}, Case{1.0f, "loading_bar_1"}}) {
    SCOPED_TRACE(c.name);
    frame.clear();
    show_load_progress(c.progress);
    ASSERT_EQ(width, 640u);
    ASSERT_EQ(height, 480u);
    expect_golden_image(frame, 640, 480, std::string(QV_SOURCE_DIR) + "/tests/app/golden/" + c.name + ".png",
                        std::string(QV_BINARY_DIR) + "/" + c.name + "_got.png");
  }
}

}  // namespace
}  // namespace shell_tests
