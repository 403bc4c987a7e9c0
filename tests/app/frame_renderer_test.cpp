/*
 * Renders frames on a windowless device with a single effect in the main timeline, and checks both
 * the context that effect receives and the pixels presented. The effect records its inputs and
 * then dirties shared state, so a second frame shows whether the defaults are set up again.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/frame_renderer.h"
#include "app/window_handler.h"
#include "math/constant_vectors.h"
#include "platform/d3d9/test_seam.h"
#include "timeline/effect.h"
#include "timeline/effect_list.h"
#include "tests/platform/d3d9/d3d9_test_util.h"

namespace {

// Sees the context a frame hands down, then changes what effects may change.
class ProbeEffect : public Effect {
 public:
  void render(RenderContext* ctx, float time, float) override {
    // Copied before the writes below, so `seen` keeps what the frame handed down.
    seen = *ctx;
    seen_time = time;
    seen_aspect = g_aspect_ratio;
    g_aspect_ratio = 2.0f;
    ctx->main_light = nullptr;
    g_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00336699, 1.0f, 0);
  }
  RenderContext seen{};
  float seen_time = -1;
  float seen_aspect = 0;
};

class FrameRenderer : public ::testing::Test {
 protected:
  void SetUp() override {
    g_axis_y = Vector3(0, 1, 0);
    g_axis_z = Vector3(0, 0, 1);
    ASSERT_EQ(platform::d3d9::testing::create_windowless_device(
                  d3d9_test::present_parameters(d3d9_test::DeviceOptions()), &g_device),
              D3D_OK);
    project_ = std::make_unique<Project>();
    // Active from 1 to 3: time 1.5 reaches the effect as local time 0.5, while time 3.0 already
    // counts as outside.
    probe_.start = 1.0f;
    probe_.end = 3.0f;
    project_->main_timeline.count = 1;
    project_->main_timeline.items[0] = &probe_;
  }
  void TearDown() override {
    g_device->Release();
    g_device = nullptr;
  }
  std::unique_ptr<Project> project_;
  ProbeEffect probe_;
};

TEST_F(FrameRenderer, EveryFrameStartsFromTheDefaultsAndPlaysTheMainTimeline) {
  for (int frame = 0; frame < 2; ++frame) {
    render_frame(project_.get(), 1.5f, 0.1f);
    EXPECT_EQ(probe_.seen_time, 0.5f) << "local time of the effect";
    EXPECT_EQ(probe_.seen_aspect, 1.33f) << "frame " << frame << ": reset whatever the last frame left";
    EXPECT_EQ(probe_.seen.main_light, &g_default_light);
    EXPECT_EQ(probe_.seen.current_camera, &g_default_camera);
    Matrix4 view = g_default_camera.view_matrix();
    EXPECT_EQ(std::memcmp(&probe_.seen.view, &view, sizeof view), 0);
    EXPECT_EQ(probe_.seen.world.m[3][0], 0.0f);
    EXPECT_EQ(probe_.seen.world.m[0][0], 1.0f);
  }
  EXPECT_EQ(g_aspect_ratio, 2.0f) << "nothing is restored after the timeline";
  std::vector<uint32_t> shown = platform::d3d9::testing::last_presented_frame(g_device);
  ASSERT_FALSE(shown.empty());
  // The mask drops the alpha byte, leaving the colour the effect cleared to.
  EXPECT_EQ(shown[0] & 0xFFFFFF, 0x336699u);

  // Outside the effect's interval only the black clear shows.
  render_frame(project_.get(), 3.0f, 0.1f);
  // Had the effect run again, its own clear would have left 0x336699 here.
  shown = platform::d3d9::testing::last_presented_frame(g_device);
  EXPECT_EQ(shown[0] & 0xFFFFFF, 0u);
}

}  // namespace
