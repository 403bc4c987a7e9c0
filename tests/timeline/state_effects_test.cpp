// The effects that draw nothing: what they leave in the render context and on the device
// for the draws after them, and what their post-renders undo.
#include <cmath>

#include "platform/d3d9/test_seam.h"
#include "render/render_target.h"
#include "tests/timeline/effect_frame.h"
#include "timeline/state_effects.h"

using namespace timeline_test;
using platform::d3d9::testing::read_depth;
using platform::d3d9::testing::read_stencil;

namespace {

// Runs each state effect on a small device and checks the context, the device state or the pixels
// it leaves. What holds only during an effect is caught by probe effects, whose two callbacks run
// in the render and the post-render; they stand later in the list or as children of the effect.
// Every run_one call plays a new list on the same context and device, so what one call leaves is
// still there for the next until prepare_frame_context or a clear resets it. Surfaces fetched from
// the device carry a reference that the test must release.
bool same_matrix(const Matrix4& a, const Matrix4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Starts from zeros, so a failed query does not return stray values.
D3DVIEWPORT9 viewport() {
  D3DVIEWPORT9 v{};
  g_device->GetViewport(&v);
  return v;
}

}  // namespace

TEST_F(EffectFrame, CameraSetsViewProjectionEyeAndTheFramesAspect) {
  const CameraParams p{Vector3(1, 2, 3), Vector3(0, 0, 0), 1.0471976f, 1.33f};
  CameraEffect* camera = effect<CameraEffect>(p);
  const CameraParams wide{Vector3(0, 5, 0), Vector3(0, 0, 0), 1.0471976f, 2.0f};
  Matrix4 seen_projection;
  float seen_aspect = 0;
  // Standing between the two cameras, the probe records what the first one set before the second
  // overwrites it.
  ProbeEffect* probe = tl_.make<ProbeEffect>(
      [&](RenderContext* ctx) {
        seen_aspect = g_aspect_ratio;
        seen_projection = ctx->projection;
      },
      nullptr);
  EffectList* list = tl_.list();
  Timeline::add(list, camera);
  Timeline::add(list, probe);
  Timeline::add(list, effect<CameraEffect>(wide));
  run(list, 0.5f);

  // The probe after the first camera sees its view and projection.
  Camera expected;
  // The X direction given here is replaced by look_at_y_up; this call is needed for the field of
  // view.
  expected.set_direction(p.eye, Vector3(1, 0, 0), p.fov);
  expected.look_at_y_up(p.eye, p.target);
  EXPECT_EQ(seen_aspect, 1.33f);
  // The angle is 60 degrees, and 1 / tan(30) = 1.7320508 is the horizontal scale. The vertical
  // scale is that times the aspect: 1.7320508 * 1.33 = 2.3036275.
  EXPECT_NEAR(seen_projection.m[0][0], 1.7320508f, 1.2e-7f);
  EXPECT_NEAR(seen_projection.m[1][1], 2.3036275f, 2.4e-7f);
  // same_matrix compares bytes, so the expected matrix has to come from the same camera calls;
  // values worked out by hand could differ in the last bit.
  EXPECT_TRUE(same_matrix(seen_projection, expected.projection_matrix(1.33f, 1.0f)));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) ASSERT_TRUE(std::isfinite(ctx_.view.m[i][j]));
  // The last camera's values stay for the rest of the frame.
  Camera down;
  // The eye is straight above the target, so the view runs along Y and the usual up axis cannot be
  // used.
  down.set_direction(wide.eye, Vector3(1, 0, 0), wide.fov);
  down.look_at_y_up(wide.eye, wide.target);
  EXPECT_EQ(g_aspect_ratio, 2.0f);
  EXPECT_TRUE(same_matrix(ctx_.view, down.view_matrix()));
  EXPECT_TRUE(same_matrix(ctx_.projection, down.projection_matrix(2.0f, 1.0f)));
  EXPECT_EQ(ctx_.eye_position.y, 5.0f);
  EXPECT_NE(ctx_.current_camera, &g_default_camera);
  EXPECT_EQ(ctx_.current_camera->up.z, -1.0f) << "a vertical view takes -Z as up";
  // The next frame starts again from 1.33.
  prepare_frame_context(&ctx_);
  EXPECT_EQ(g_aspect_ratio, 1.33f);
}

TEST_F(EffectFrame, LightBecomesTheMainLightAndFillsItsSlotAtHalfColour) {
  const LightParams p{Vector3(0, 4, 0), Vector3(0, 0, 3), Vector4(1, 1, 1, 1), 25.0f, 0.5f, 2};
  LightEffect* light = effect<LightEffect>(p);
  run_one(light);
  run_one(light);  // rendering again does not halve twice
  // Checked first, since the tests below read the light through this pointer and would otherwise
  // describe the default light.
  ASSERT_NE(ctx_.main_light, &g_default_light);
  const Light& l = *ctx_.main_light;
  EXPECT_EQ(ctx_.light_slots[2], &l);
  EXPECT_EQ(ctx_.light_slots[0], nullptr);
  // The block's colour of 1 is halved on its way into the light. The halving starts from the block
  // each time, so a second run gives 0.5 again and not 0.25.
  EXPECT_EQ(l.colour.x, 0.5f);
  EXPECT_EQ(l.colour.w, 0.5f);
  EXPECT_EQ(l.position.y, 4.0f);
  // From (0, 4, 0) to (0, 0, 3) is (0, -4, 3), of length 5, which normalised is (0, -0.8, 0.6).
  EXPECT_EQ(l.direction.y, -0.8f);
  EXPECT_EQ(l.direction.z, 0.6f);
  EXPECT_EQ(l.range, 25.0f);
  EXPECT_EQ(l.fov, 0.5f);
  // A slot outside the three leaves the slots alone but still sets the main light.
  prepare_frame_context(&ctx_);
  // Slots are numbered 0 to 2, so 3 is the first one outside. The context was reset before, which
  // also emptied slot 2.
  run_one(effect<LightEffect>(LightParams{p.position, p.target, p.colour, 1, 1, 3}));
  EXPECT_NE(ctx_.main_light, &g_default_light);
  for (Light* slot : ctx_.light_slots) EXPECT_EQ(slot, nullptr);
}

TEST_F(EffectFrame, ShaderVectorsAndTextureSlotsStayInTheContext) {
  Texture* tex = texture(1, 1, {0xFFFFFFFF});
  run_one(effect<ShaderVectorEffect>(ShaderVectorParams{5, Vector4(1, 2, 3, 4)}));
  // This runs in a list of its own after the vector effect's list has ended, and both values are
  // still in the context afterwards: no post-render takes them back.
  run_one(effect<TextureSlotEffect>(TextureSlotParams{3, Ref<TextureBase>(tex)}));
  EXPECT_EQ(ctx_.shader_vectors[5].z, 3.0f);
  EXPECT_EQ(ctx_.texture_slots[3], tex);
  EXPECT_EQ(ctx_.source_texture(FIRST_TEXTURE_SLOT_SOURCE + 3), tex) << "materials reach slots through sources";
  // An empty reference clears the slot instead of leaving the texture of the earlier run.
  run_one(effect<TextureSlotEffect>(TextureSlotParams{3, Ref<TextureBase>()}));
  EXPECT_EQ(ctx_.texture_slots[3], nullptr) << "none is written too";
}

TEST_F(EffectFrame, ClearFlagTableChoosesTargetDepthAndStencil) {
  IDirect3DSurface9* depth = nullptr;
  g_device->GetDepthStencilSurface(&depth);
  struct Row {
    uint32_t index;
    bool target, z, stencil;
  };
  const Row rows[] = {{0, false, false, false}, {1, true, false, false}, {2, true, true, false},
                      {3, true, false, true},   {4, true, true, true},   {5, false, true, false},
                      {6, false, false, true},  {7, false, true, true},  {8, false, false, false}};
  // The depth as SetUp cleared it, at 1.0. Rows are compared with this reading, so the test need
  // not know how the format stores it.
  const std::vector<uint32_t> cleared_depth = read_depth(depth);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.index);
    // Puts all three buffers back, so that a row cannot pass on what the row before it cleared.
    g_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    // Green, stencil 7 and depth 0 each differ from the values just cleared to, so every buffer
    // shows whether it was touched. Index 8 lies past the last combination and clears nothing.
    run_one(effect<ClearEffect>(ClearParams{Vector4(0, 1, 0, 1), r.index, 7, 0.0f}));
    EXPECT_EQ(pixel(3, 3), r.target ? 0x00FF00u : 0u);
    EXPECT_EQ(read_depth(depth)[0] != cleared_depth[0], r.z);
    EXPECT_EQ(read_stencil(depth)[0], r.stencil ? 7 : 0);
  }
  depth->Release();
}

TEST_F(EffectFrame, ClearColourChannelsWrapInsteadOfClamping) {
  // 1.5 * 255 = 382 keeps 0x7E; -0.1 * 255 = -25 keeps 0xE7; 1 gives 0xFF.
  run_one(effect<ClearEffect>(ClearParams{Vector4(1.5f, -0.1f, 1.0f, 1.0f), 1, 0, 1.0f}));
  // The frame's pixels have their alpha masked off, so only red, green and blue are compared.
  EXPECT_EQ(pixel(0, 0), 0x7EE7FFu);
}

TEST_F(EffectFrame, ViewportCoversItsFractionOfTargetZeroUntilItsPostRender) {
  D3DVIEWPORT9 full = viewport();
  // A depth range other than the default shows whether the effect carries over the range of the
  // viewport it replaces.
  full.MinZ = 0.25f;
  full.MaxZ = 0.75f;
  g_device->SetViewport(&full);
  // The edges are left, top, right and bottom as fractions of the target: 0.5 * 64 gives X = 32,
  // and 1.0 * 64 - 32 gives a width of 32.
  ViewportEffect* v = effect<ViewportEffect>(ViewportParams{0.5f, 0.0f, 1.0f, 1.0f});
  D3DVIEWPORT9 in_render{}, in_post{};
  tl_.make<ProbeEffect>(nullptr, nullptr);
  // As a child, the probe renders and post-renders between the effect setting its viewport and
  // putting the old one back.
  adopt(v, tl_.make<ProbeEffect>([&](RenderContext*) { in_render = viewport(); },
                                 [&](RenderContext*) { in_post = viewport(); }));
  effect<ClearEffect>(ClearParams{Vector4(1, 0, 0, 1), 1, 0, 1.0f}, v);
  run_one(v);
  EXPECT_EQ(in_render.X, 32u);
  EXPECT_EQ(in_render.Y, 0u);
  EXPECT_EQ(in_render.Width, 32u);
  EXPECT_EQ(in_render.Height, 64u);
  EXPECT_EQ(in_render.MinZ, 0.25f);
  EXPECT_EQ(in_render.MaxZ, 0.75f);
  EXPECT_EQ(in_post.X, 32u) << "children post-render inside the viewport";
  const D3DVIEWPORT9 after = viewport();
  EXPECT_EQ(after.X, 0u);
  EXPECT_EQ(after.Width, kSize);
  // A clear inside clears the viewport only.
  EXPECT_EQ(pixel(31, 10), 0u);
  // Column 31 is the last one left of the viewport and keeps the black from SetUp; column 32 is
  // the first one inside.
  EXPECT_EQ(pixel(32, 10), 0xFF0000u);
}

// Edges outside the target make a rectangle the device refuses: the viewport stays.
TEST_F(EffectFrame, ViewportsThatDoNotFitTheTargetLeaveTheViewport) {
  // On the 64-pixel target these give a left edge of -32, a right edge of 96, a right edge left of
  // the left one, no width, a top that is not a number, and a bottom far beyond the target.
  const ViewportParams outside[] = {{-0.5f, 0, 1, 1}, {0, 0, 1.5f, 1}, {0.75f, 0, 0.25f, 1}, {0, 0, 0, 1},
                                    {0, NAN, 1, 1},   {0, 0, 1, 1e10f}};
  for (const ViewportParams& p : outside) {
    D3DVIEWPORT9 inside{};
    ViewportEffect* v = effect<ViewportEffect>(p);
    // The probe looks during the render, because a viewport seen only after the run could be one
    // that the post-render had put back.
    adopt(v, tl_.make<ProbeEffect>([&](RenderContext*) { inside = viewport(); }, nullptr));
    run_one(v);
    EXPECT_EQ(inside.X, 0u);
    EXPECT_EQ(inside.Width, kSize);
    EXPECT_EQ(inside.Height, kSize);
  }
}

// Mode 0 binds colour and depth, 1 colour only, 2 depth only, anything else acts as 0;
// the children post-render after the previous targets are back.
TEST_F(EffectFrame, RenderTargetRedirectsItsChildrenByModeAndPutsTheTargetsBack) {
  // The target is half the frame's size and belongs to the test, not to the fixture's texture
  // list, so it is released by hand below.
  RenderTarget rt{};
  rt.width = rt.height = 32;
  rt.colour.create(32, 32, D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET);
  rt.depth.create(32, 32, D3DFMT_D24S8, D3DUSAGE_DEPTHSTENCIL);
  IDirect3DSurface9 *back = nullptr, *back_depth = nullptr;
  g_device->GetRenderTarget(0, &back);
  g_device->GetDepthStencilSurface(&back_depth);
  struct Row {
    uint32_t mode;
    bool colour, depth;
  };
  // Mode 7 stands for the values outside 0 to 2.
  for (const Row& r : {Row{0, true, true}, Row{1, true, false}, Row{2, false, true}, Row{7, true, true}}) {
    SCOPED_TRACE(r.mode);
    IDirect3DSurface9 *in_colour = nullptr, *in_depth = nullptr, *post_colour = nullptr, *post_depth = nullptr;
    RenderTargetEffect* e = effect<RenderTargetEffect>(RenderTargetParams{Ref<RenderTarget>(&rt), r.mode, 0});
    adopt(e, tl_.make<ProbeEffect>(
                 [&](RenderContext*) {
                   g_device->GetRenderTarget(0, &in_colour);
                   g_device->GetDepthStencilSurface(&in_depth);
                 },
                 [&](RenderContext*) {
                   g_device->GetRenderTarget(0, &post_colour);
                   g_device->GetDepthStencilSurface(&post_depth);
                 }));
    run_one(e);
    // The part a mode does not bind stays on the frame's own surface: mode 1 keeps the frame's
    // depth, mode 2 its colour.
    EXPECT_EQ(in_colour, r.colour ? rt.colour.surface : back);
    EXPECT_EQ(in_depth, r.depth ? rt.depth.surface : back_depth);
    EXPECT_EQ(post_colour, back);
    EXPECT_EQ(post_depth, back_depth);
    // Each of the four queries in the probe added a reference, also where two of them returned the
    // same surface.
    for (IDirect3DSurface9* s : {in_colour, in_depth, post_colour, post_depth}) s->Release();
  }
  back->Release();
  back_depth->Release();
  rt.colour.release();
  rt.depth.release();
}

TEST_F(EffectFrame, RenderTargetRebuildsMipmapsWithALinearFilterWhenAsked) {
  for (uint32_t mip : {0u, 1u}) {
    SCOPED_TRACE(mip);
    RenderTarget rt{};
    rt.colour.create(8, 8, D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET);
    rt.depth.create(8, 8, D3DFMT_D24S8, D3DUSAGE_DEPTHSTENCIL);
    RenderTargetEffect* e = effect<RenderTargetEffect>(RenderTargetParams{Ref<RenderTarget>(&rt), 0, mip});
    effect<ClearEffect>(ClearParams{Vector4(0, 0, 1, 1), 1, 0, 1.0f}, e);
    // Sampling regenerates the levels by itself; what the flag leaves is the filter.
    rt.colour.texture->SetAutoGenFilterType(D3DTEXF_POINT);
    run_one(e);
    EXPECT_EQ(rt.colour.texture->GetAutoGenFilterType(), mip ? D3DTEXF_LINEAR : D3DTEXF_POINT);
    rt.colour.release();
    rt.depth.release();
  }
}

TEST_F(EffectFrame, GroupsOnlyRenderTheirChildren) {
  // The groups themselves log nothing, so the trace children stand in for them: the first group's
  // child has post-rendered before the second group's child renders.
  PlaceholderGroupEffect* placeholder = effect<PlaceholderGroupEffect>(PlaceholderGroupParams{});
  MusicGroupEffect* music = effect<MusicGroupEffect>(MusicGroupParams{});
  tl_.trace_effect("p", 0, 10, placeholder);
  tl_.trace_effect("m", 0, 10, music);
  EffectList* list = tl_.list();
  Timeline::add(list, placeholder);
  Timeline::add(list, music);
  run(list, 1.0f);
  EXPECT_EQ(trace(), (std::vector<std::string>{"p.update@1", "m.update@1", "p.render@1", "p.post@1", "m.render@1",
                                               "m.post@1"}));
}
