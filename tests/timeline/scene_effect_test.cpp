// The scene effect draws a loaded scene where its block places it, seen through the
// camera effect before it.
#include "app/frame_renderer.h"
#include "tests/scene/scene_fixtures.h"

using namespace packwriter;

namespace {

// One root object holding a box of side 1 (one smoothing group per side).
SceneDesc one_box() {
  SceneDesc s;
  s.objects = {{word(0), word(0), reals({0, 0, 0}), reals({1, 1, 1}), reals({0, 0, 0, 1}), reals({0, 0, 0}),
                reals({1, 1, 1}), reals({0, 0, 0, 1})}};
  MeshDesc box;
  // Owners are counted from 1, so this is the object made above.
  box.owner_index = 1;
  box.transform = {reals({0, 0, 0}), reals({0.5f, 0.5f, 0.5f}), reals({0, 0, 0})};
  box.kind = 1;
  box.params = {word(2)};
  box.modifiers = {{11, {real(0.5f)}}};
  box.submeshes = {{word(0), word(8), real(0), real(0), real(1), real(1), reals({0, 0, 0}), reals({0, 0, 0}),
                    word(1)}};
  s.meshes = {box};
  return s;
}

// Places scene 1, the first in the production, for an effect that ends at 10. The last parameter
// is the value the effect leaves in the context as scene_value.
EffectDesc scene_effect(std::initializer_list<float> position, std::initializer_list<float> rotation,
                        std::initializer_list<float> scale, float value) {
  EffectDesc e;
  e.type = 3;
  e.params = {word(1), reals(position), reals(rotation), reals(scale), word(0), real(0), real(value)};
  e.end = 10;
  return e;
}

}  // namespace

// Loads a production with one scene and plays its main timeline into a frame set up by hand, then
// compares the picture with a stored image.
TEST_F(SceneTest, ScenesDrawWhereTheirEffectsPlaceThemGolden) {
  ProductionDesc desc;
  desc.vertex_shaders = {shader_blob(kShadedVertexShader)};
  desc.materials = {shaded_material(1, 0.55f, 0.2f)};
  desc.surfaces = {{word(0), word(0), word(0), word(1), word(0)}};
  desc.environments = {{word(0), word(0), word(16), real(2), reals({0, 0, 0}), real(1), real(1), word(1), word(1),
                        word(1), reals({0, 1, 0}), reals({3, 2, 3}), word(0)}};
  desc.scenes = {one_box()};
  EffectDesc camera;
  camera.type = 4;
  camera.params = {reals({0, 2.2f, -4.2f}), reals({0, 0.3f, 0}), real(1.0f), real(1.33f)};
  camera.end = 10;
  // The order matters: the camera leaves its view in the context, and effects later in the list
  // draw with it. Both effects place the same scene, the second with an uneven scale and a turn
  // about two axes, so the golden image covers the whole placement.
  desc.main_timeline = {camera, scene_effect({-0.9f, 0, 0}, {0, 0.5f, 0}, {1, 1, 1}, 0.25f),
                        scene_effect({1.0f, 0.2f, 0}, {0.4f, 0, 0.3f}, {0.7f, 1.4f, 0.7f}, 0.5f)};
  load(desc);

  g_device->BeginScene();
  RenderContext ctx;
  // The context gets its frame defaults before the list runs; the camera effect then replaces the
  // view.
  prepare_frame_context(&ctx);
  g_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF202040, 1.0f, 0);
  project_->main_timeline.run(&ctx, 1.0f, 0.0f);
  g_device->EndScene();
  // Both scene effects write this field, 0.25 first and then 0.5, and nothing puts the earlier
  // value back.
  EXPECT_EQ(ctx.scene_value, 0.5f) << "the last scene effect's value stays";
  IDirect3DSurface9* bb = nullptr;
  // The device adds a reference to the surface it returns, which is released once the pixels are
  // read.
  g_device->GetRenderTarget(0, &bb);
  const std::vector<uint32_t> frame = platform::d3d9::testing::read_surface(bb);
  bb->Release();
  expect_golden_image(frame, 64, 64, std::string(QV_SOURCE_DIR) + "/tests/timeline/golden/scene_effects.png",
                      std::string(QV_BINARY_DIR) + "/timeline_scene_effects_actual.png");
}
