#include "app/loading_bar.h"

#include <d3d9.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include <platform/testing.h>

#include "app/window_handler.h"
#include "platform/d3d9/test_seam.h"
#include "tests/platform/d3d9/d3d9_test_util.h"

namespace {

constexpr uint32_t WIDTH = 640;
constexpr uint32_t HEIGHT = 480;
constexpr uint32_t BLACK = 0x000000, RED = 0xFF0000, WHITE = 0xFFFFFF;

// The bar in pixels at 640 x 480: clip x -0.6 and 0.6 fall on pixel centres 128 and 512,
// y 0.1 and -0.1 on rows 216 and 264.
constexpr uint32_t LEFT = 128, RIGHT = 512, TOP = 216, BOTTOM = 264;

// What a frame at progress p must show, colours without alpha: the fill covers the pixel
// centres from the left edge up to (not including) its end column, above the bottom row;
// the frame's lines cover both end pixels.
std::vector<uint32_t> expected_frame(uint32_t fill_end) {
  std::vector<uint32_t> image(WIDTH * HEIGHT, BLACK);
  for (uint32_t y = TOP; y < BOTTOM; ++y)
    for (uint32_t x = LEFT; x < fill_end; ++x) image[y * WIDTH + x] = RED;
  for (uint32_t x = LEFT; x <= RIGHT; ++x) image[TOP * WIDTH + x] = image[BOTTOM * WIDTH + x] = WHITE;
  for (uint32_t y = TOP; y <= BOTTOM; ++y) image[y * WIDTH + LEFT] = image[y * WIDTH + RIGHT] = WHITE;
  return image;
}

class LoadingBarPixels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    d3d9_test::DeviceOptions options;
    options.width = WIDTH;
    options.height = HEIGHT;
    D3DPRESENT_PARAMETERS pp = d3d9_test::present_parameters(options);
    ASSERT_EQ(platform::d3d9::testing::create_windowless_device(pp, &g_device), D3D_OK);
  }
  static void TearDownTestSuite() {
    if (g_device) g_device->Release();
    g_device = nullptr;
  }

  // The frame one call presents, colours only.
  std::vector<uint32_t> draw(float p) {
    show_load_progress(p);
    std::vector<uint32_t> frame = platform::d3d9::testing::last_presented_frame(g_device);
    for (uint32_t& px : frame) px &= 0x00FFFFFF;
    return frame;
  }

  void expect_frame(float p, uint32_t fill_end, const char* name) {
    std::vector<uint32_t> frame = draw(p);
    ASSERT_EQ(frame.size(), size_t{WIDTH} * HEIGHT);
    std::vector<uint32_t> expected = expected_frame(fill_end);
    size_t wrong = 0;
    for (size_t i = 0; i < frame.size(); ++i) wrong += frame[i] != expected[i];
    std::string path = std::string(QV_BINARY_DIR) + "/loading_bar_failure_" + name + ".png";
    if (wrong) {
      for (uint32_t& px : frame) px |= 0xFF000000;
      platform::d3d9::testing::write_png(path, frame.data(), WIDTH, HEIGHT);
    }
    EXPECT_EQ(wrong, 0u) << "p = " << p << ": " << wrong << " pixels differ; frame written to " << path;
  }
};

TEST_F(LoadingBarPixels, EmptyBarShowsOnlyTheFrame) { expect_frame(0.0f, LEFT, "0"); }

TEST_F(LoadingBarPixels, HalfBarReachesTheMiddle) { expect_frame(0.5f, 320, "0_5"); }

TEST_F(LoadingBarPixels, FullBarFillsTheFrame) { expect_frame(1.0f, RIGHT, "1"); }

TEST_F(LoadingBarPixels, ProgressAboveOneIsDrawnAsOne) { expect_frame(1.7f, RIGHT, "1_7"); }

TEST_F(LoadingBarPixels, NegativeProgressIsNotClamped) {
  // -0.5 puts the fill's end at clip x -1.2: the fill runs from the frame leftwards out of the
  // window, covering columns 0 to 127 between the frame's rows.
  std::vector<uint32_t> frame = draw(-0.5f);
  ASSERT_EQ(frame.size(), size_t{WIDTH} * HEIGHT);
  EXPECT_EQ(frame[240 * WIDTH + 0], RED);
  EXPECT_EQ(frame[240 * WIDTH + 127], RED);
  EXPECT_EQ(frame[240 * WIDTH + LEFT], WHITE);
  EXPECT_EQ(frame[240 * WIDTH + LEFT + 1], BLACK);
}

TEST_F(LoadingBarPixels, DefaultStatesAreLeftOnTheDevice) {
  draw(0.25f);
  DWORD value = 0;
  struct Case {
    D3DRENDERSTATETYPE state;
    DWORD value;
  };
  for (Case c : {Case{D3DRS_STENCILENABLE, FALSE}, Case{D3DRS_LIGHTING, FALSE}, Case{D3DRS_ZENABLE, D3DZB_FALSE},
                 Case{D3DRS_CULLMODE, D3DCULL_NONE}, Case{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                 Case{D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, Case{D3DRS_FOGENABLE, FALSE},
                 Case{D3DRS_ALPHABLENDENABLE, FALSE}, Case{D3DRS_FILLMODE, D3DFILL_SOLID}}) {
    ASSERT_EQ(g_device->GetRenderState(c.state, &value), D3D_OK);
    EXPECT_EQ(value, c.value) << "render state " << c.state;
  }
  DWORD fvf = 0;
  g_device->GetFVF(&fvf);
  EXPECT_EQ(fvf, 0x140352u);
}

// Taking every waiting message off the queue, WM_QUIT included.
int pending_quits() {
  int quits = 0;
  MSG msg;
  while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) quits += msg.message == WM_QUIT;
  return quits;
}

TEST_F(LoadingBarPixels, EscHeldLeavesOnlyTheLastStepsQuitRequest) {
  platform::testing::reset();
  using platform::testing::InputEvent;
  platform::testing::set_input_script({InputEvent{InputEvent::Kind::KeyDown, 0, VK_ESCAPE, "", 0, 0}});
  for (float p : {0.0f, 0.25f, 0.5f, 1.0f}) show_load_progress(p);
  EXPECT_EQ(pending_quits(), 1);
  platform::testing::reset();  // ESC up again
}

TEST_F(LoadingBarPixels, NextStepTakesAQuitRequestOffTheQueue) {
  platform::testing::reset();
  PostQuitMessage(0);
  show_load_progress(0.5f);  // ESC is up: nothing new is posted
  EXPECT_EQ(pending_quits(), 0);
}

}  // namespace
