// Drawing effects on a 64 x 64 frame: the device states they set and leave, and golden
// images of what they draw.
#include <cmath>

#include "math/plane.h"
#include "math/random.h"
#include "render/render_target.h"
#include "scene/scene.h"
#include "tests/timeline/effect_frame.h"
#include "timeline/drawing_effects.h"
#include "timeline/state_effects.h"
#include "tools/shader_asm/assembler.h"

using namespace timeline_test;

namespace {

// Runs drawing effects through the EffectFrame fixture and reads the outcome back from g_device,
// ctx_, single pixels or a whole golden image. The helpers supply texels, default parameters and
// shaders; a test changes the fields it is about, wraps them in an effect and runs it alone or in
// a list, where order decides what covers what. Device state and ctx_ carry over from one run to
// the next within a test. Several tests therefore first set a state to a value the effect should
// replace, or should leave alone, so that either outcome shows.
DWORD state(D3DRENDERSTATETYPE s) {
  DWORD v = 0;
  g_device->GetRenderState(s, &v);
  return v;
}

// The parity of x + y picks the colour, so the top left texel is a, and n = 2 gives the rows a b
// and b a.
std::vector<uint32_t> checker(uint32_t n, uint32_t a, uint32_t b) {
  std::vector<uint32_t> px(n * n);
  for (uint32_t y = 0; y < n; ++y)
    for (uint32_t x = 0; x < n; ++x) px[y * n + x] = ((x + y) & 1) ? b : a;
  return px;
}

// Opaque inside a disc, transparent outside, with a stripe of a second colour.
std::vector<uint32_t> disc(uint32_t n) {
  std::vector<uint32_t> px(n * n);
  // Centre and radius are the same number. For n = 8 both are 3.5, and the texels of row 0 nearest
  // the middle give 0.25 + 12.25 = 12.5 against 12.25, so they fall outside. With an even n the
  // whole outer border is therefore transparent.
  const float c = (static_cast<float>(n) - 1.0f) * 0.5f;
  for (uint32_t y = 0; y < n; ++y)
    for (uint32_t x = 0; x < n; ++x) {
      const float dx = static_cast<float>(x) - c, dy = static_cast<float>(y) - c;
      const bool inside = dx * dx + dy * dy <= c * c;
      // The integer division puts the stripe in rows 0 and 1 for n = 8 and in rows 0 to 4 for n =
      // 16; row 0 is transparent in both.
      px[y * n + x] = inside ? (y < n / 3 ? 0xFFFFD020u : 0xFF2080FFu) : 0x00000000u;
    }
  return px;
}

// Colour and both scales must be set, since a scale of zero would leave the sprite no area. The
// other fields keep their initial values until a test changes them. t may be null, which the test
// without a texture relies on.
SpriteParams full_screen_sprite(TextureBase* t) {
  SpriteParams p{};
  p.texture = Ref<TextureBase>(t);
  p.colour = Vector4(1, 1, 1, 1);
  p.scale_x = p.scale_y = 1;
  return p;
}

// Unit scale at the origin, with red as colour A and yellow as colour B. A wedge count below 1 is
// passed on as it is.
SunburstParams sunburst(int32_t wedges, float start) {
  return SunburstParams{Vector3(0, 0, 0), Vector3(1, 1, 1),          Vector3(0, 0, 0), wedges,
                        Vector4(1, 0, 0, 1), Vector4(1, 1, 0, 1), start};
}

// The caller owns the reference that CreatePixelShader returns; GridMaterial gives it back in its
// destructor. A failed assembly is reported with the assembler's error but does not stop the test.
IDirect3DPixelShader9* pixel_shader(const char* source) {
  shader_asm::Result r = shader_asm::assemble(source);
  EXPECT_TRUE(r.ok) << r.error;
  IDirect3DPixelShader9* s = nullptr;
  EXPECT_EQ(g_device->CreatePixelShader(reinterpret_cast<const DWORD*>(r.tokens.data()), &s), D3D_OK);
  return s;
}
IDirect3DVertexShader9* vertex_shader(const char* source) {
  shader_asm::Result r = shader_asm::assemble(source);
  EXPECT_TRUE(r.ok) << r.error;
  IDirect3DVertexShader9* s = nullptr;
  EXPECT_EQ(g_device->CreateVertexShader(reinterpret_cast<const DWORD*>(r.tokens.data()), &s), D3D_OK);
  return s;
}

// Positions pass through as clip space; the pixel shader decides the colour.
class GridMaterial {
 public:
  // The material gets the addresses of vs_ and ps_, not the shader pointers themselves, so both
  // members must be filled in and this object must stay in place for as long as an effect uses the
  // material.
  explicit GridMaterial(const char* ps) {
    vs_ = vertex_shader("vs_1_1\ndcl_position v0\ndcl_texcoord v1\nmov oPos, v0\nmov oT0, v1\n");
    ps_ = pixel_shader(ps);
    material_ = std::make_unique<Material>();
    material_->vertex_shader = Ref<IDirect3DVertexShader9*>(&vs_);
    material_->pixel_shader = Ref<IDirect3DPixelShader9*>(&ps_);
    material_->source_index[0] = 1;  // the grid's texture
  }
  // Gives back the one reference each Create call returned.
  ~GridMaterial() {
    vs_->Release();
    ps_->Release();
  }
  Material* get() { return material_.get(); }

 private:
  IDirect3DVertexShader9* vs_;
  IDirect3DPixelShader9* ps_;
  std::unique_ptr<Material> material_;
};

}  // namespace

TEST_F(EffectFrame, SpriteBlendModesSetTheirFactorsAndRestoreOpAndWriteMask) {
  Texture* tex = texture(2, 2, checker(2, 0xFFFFFFFF, 0xFF808080));
  struct Row {
    uint32_t mode;
    DWORD source, destination, enable;
  };
  // Mode 0 turns blending off and leaves the factors alone, so its row expects the values set
  // before the run. Modes 2 and 3 share their factors.
  const Row rows[] = {{0, D3DBLEND_DESTALPHA, D3DBLEND_DESTALPHA, FALSE},
                      {1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE},
                      {2, D3DBLEND_SRCALPHA, D3DBLEND_ONE, TRUE},
                      {3, D3DBLEND_SRCALPHA, D3DBLEND_ONE, TRUE},
                      {4, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, TRUE}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode);
    // DESTALPHA is a factor that no mode in the table sets, so a factor the sprite failed to write
    // would show.
    g_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTALPHA);
    g_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_DESTALPHA);
    g_device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_MAX);
    g_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0x1);
    g_device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    SpriteParams p = full_screen_sprite(tex);
    p.blend_mode = r.mode;
    // One loop covers several settings: over modes 0 to 4 the depth mode and the filter alternate
    // 0, 1, 0, 1, 0, the alpha function takes all five values, and the write mask runs 0, 1, 2, 3,
    // 0.
    p.depth_mode = r.mode & 1;
    p.alpha_func = r.mode;
    p.alpha_ref = 0.5f;
    p.write_mask = r.mode & 3;
    p.linear = r.mode & 1;
    run_one(effect<SpriteEffect>(p));
    EXPECT_EQ(state(D3DRS_SRCBLEND), r.source);
    EXPECT_EQ(state(D3DRS_DESTBLEND), r.destination);
    EXPECT_EQ(state(D3DRS_ALPHABLENDENABLE), r.enable);
    // Restored means put back to fixed values, ADD here and all four channels below, not to the
    // MAX and 0x1 that were set before the run.
    EXPECT_EQ(state(D3DRS_BLENDOP), DWORD{D3DBLENDOP_ADD}) << "restored";
    EXPECT_EQ(state(D3DRS_COLORWRITEENABLE), 0xFu) << "restored";
    // Indexed by alpha_func, where 1 is greater and 2 is less. The scene effect's table has these
    // two the other way round.
    const DWORD alpha_funcs[] = {D3DCMP_ALWAYS, D3DCMP_GREATER, D3DCMP_LESS, D3DCMP_EQUAL, D3DCMP_GREATEREQUAL};
    EXPECT_EQ(state(D3DRS_ALPHAFUNC), alpha_funcs[r.mode]);
    // 0.5 * 255 = 127.5, cut down to 127.
    EXPECT_EQ(state(D3DRS_ALPHAREF), 127u);
    EXPECT_EQ(state(D3DRS_ALPHATESTENABLE), DWORD{TRUE});
    EXPECT_EQ(state(D3DRS_ZFUNC), DWORD(r.mode & 1 ? D3DCMP_LESSEQUAL : D3DCMP_ALWAYS));
    EXPECT_EQ(state(D3DRS_ZWRITEENABLE), DWORD{FALSE}) << "left as the sprite set it";
    EXPECT_EQ(state(D3DRS_CULLMODE), DWORD{D3DCULL_NONE});
    DWORD filter = 0, fvf = 0;
    g_device->GetSamplerState(0, D3DSAMP_MINFILTER, &filter);
    g_device->GetFVF(&fvf);
    EXPECT_EQ(filter, DWORD(r.mode & 1 ? D3DTEXF_LINEAR : D3DTEXF_POINT));
    EXPECT_EQ(fvf, SPRITE_VERTEX_FVF);
    D3DMATRIX view{};
    g_device->GetTransform(D3DTS_VIEW, &view);
    EXPECT_EQ(view._11, 1.0f);
    EXPECT_EQ(view._41, 0.0f);
  }
}

// Mask 2 writes alpha only and 3 nothing: the frame keeps its colour.
TEST_F(EffectFrame, SpriteColourWriteMasksLimitWhatItDraws) {
  Texture* tex = texture(1, 1, {0xFFFFFFFF});
  // The expected values hold colour without alpha, so mask 2, which writes alpha only, looks the
  // same as mask 3.
  const uint32_t expected[] = {0xFFFFFF, 0xFFFFFF, 0x000000, 0x000000};
  for (uint32_t mask = 0; mask < 4; ++mask) {
    // Back to black before each mask; otherwise the white of masks 0 and 1 would still be there
    // for masks 2 and 3.
    g_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    SpriteParams p = full_screen_sprite(tex);
    p.write_mask = mask;
    run_one(effect<SpriteEffect>(p));
    EXPECT_EQ(pixel(5, 5), expected[mask]) << mask;
  }
}

TEST_F(EffectFrame, SpriteWithoutATextureDrawsNothingAndStillRendersItsChildren) {
  // A sprite that draws turns depth writes off and leaves the blend operation at ADD, so these two
  // values survive only if the sprite sets neither.
  g_device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  g_device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_MAX);
  SpriteParams p = full_screen_sprite(nullptr);
  SpriteEffect* sprite = effect<SpriteEffect>(p);
  // The last argument makes the traced effect a child of the sprite, so running the sprite alone
  // must still take the child through update, render and post.
  tl_.trace_effect("child", 0, 10, sprite);
  run_one(sprite);
  EXPECT_EQ(state(D3DRS_ZWRITEENABLE), DWORD{TRUE});
  EXPECT_EQ(state(D3DRS_BLENDOP), DWORD{D3DBLENDOP_MAX});
  EXPECT_EQ(trace(), (std::vector<std::string>{"child.update@0.5", "child.render@0.5", "child.post@0.5"}));
}

// A sunburst in the default camera's view; a depth-mode-1 sprite behind it fills only the
// background; an additive sprite turned and scaled on top.
TEST_F(EffectFrame, SpritesAroundASunburstGolden) {
  Texture* tex = texture(4, 4, checker(4, 0xFF4060A0, 0xFF203050));
  Texture* white = texture(1, 1, {0xFFFFFFFF});
  EffectList* list = tl_.list();
  SunburstParams burst = sunburst(8, 0.3f);
  burst.scale = Vector3(2.5f, 2.5f, 1);
  // The sunburst has to come first: it writes depth, and the sprite with depth mode 1 tests with
  // LESSEQUAL, so that sprite fills just the pixels the sunburst left free.
  Timeline::add(list, effect<SunburstEffect>(burst));
  SpriteParams back = full_screen_sprite(tex);
  back.depth_mode = 1;
  Timeline::add(list, effect<SpriteEffect>(back));
  SpriteParams glow = full_screen_sprite(white);
  glow.colour = Vector4(0.0f, 0.5f, 1.0f, 0.5f);
  // Mode 2 adds the source times its alpha to the frame, so the colour's alpha of 0.5 halves what
  // is added.
  glow.blend_mode = 2;
  glow.x = 0.5f;
  glow.y = 0.5f;
  glow.scale_x = 0.3f;
  glow.scale_y = 0.15f;
  glow.angle = 0.5f;
  Timeline::add(list, effect<SpriteEffect>(glow));
  run(list, 1.0f);
  expect_golden("sprites_around_sunburst");
}

TEST_F(EffectFrame, SunburstWedgesAlternateFromTheStartAngle) {
  // In clip space the unit disc fills the frame; four wedges are the quarters of a square.
  ctx_.view.set_identity();
  ctx_.projection.set_identity();
  run_one(effect<SunburstEffect>(sunburst(4, 0.0f)));
  // Pixel rows run downwards, so (44, 20) lies right of and above the centre, at about x = 0.39
  // and y = 0.36. The four wedges fill |x| + |y| < 1, and 0.75 is inside. The next two points go
  // on counter-clockwise, and (1, 1) lies outside near the corner.
  EXPECT_EQ(pixel(44, 20), 0xFF0000u) << "the first wedge, colour A, from angle 0";
  EXPECT_EQ(pixel(20, 20), 0xFFFF00u) << "the second, colour B";
  EXPECT_EQ(pixel(20, 44), 0xFF0000u);
  EXPECT_EQ(pixel(44, 44), 0xFFFF00u);
  EXPECT_EQ(pixel(1, 1), 0u);
  EXPECT_EQ(state(D3DRS_ZWRITEENABLE), DWORD{TRUE});

  // One wedge ends where it starts and two span half turns: their triangles have no
  // area. Counts below 1 draw nothing.
  for (int32_t n : {2, 1, 0, -3}) {
    g_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    // NEVER is not what the sunburst uses, so finding LESSEQUAL afterwards proves that it set the
    // state even when the count gives it nothing to draw.
    g_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_NEVER);
    run_one(effect<SunburstEffect>(sunburst(n, 0.0f)));
    const std::vector<uint32_t> f = frame();
    EXPECT_EQ(std::count(f.begin(), f.end(), 0u), static_cast<long>(f.size())) << n;
    EXPECT_EQ(state(D3DRS_ZFUNC), DWORD{D3DCMP_LESSEQUAL}) << "states are set whatever the count";
  }
}

TEST_F(EffectFrame, ShadowJitterIsTheSameFirstDrawsAfterReseedingWithZero) {
  random_seed(0);
  // With the light at the origin the result is the offset alone. The second call goes on in the
  // same random sequence, so the two calls must stay in this order straight after the seeding.
  const Vector3 first = jitter_light(Vector3(0, 0, 0));
  const Vector3 second = jitter_light(Vector3(0, 0, 0));
  EXPECT_NEAR(first.x, 0.148152f, 1e-6f);
  EXPECT_NEAR(first.y, -0.264428f, 1e-6f);
  EXPECT_NEAR(first.z, -0.498840f, 1e-6f);
  EXPECT_NEAR(second.x, -0.139973f, 1e-6f);
  EXPECT_NEAR(second.y, -0.229759f, 1e-6f);
  EXPECT_NEAR(second.z, -0.425626f, 1e-6f);
}

TEST_F(EffectFrame, ShadowCornersFallOnTheGroundOrStayPut) {
  // The plane lies at y = 0.001, just above zero, which is why the dropped corner ends there.
  const Plane ground(0, 1, 0, 0.001f);
  // Light straight above: the corner drops onto the plane below it.
  Vector3 p = shadow_point(ground, Vector3(1, 2, 0), Vector3(1, 10, 0));
  EXPECT_NEAR(p.y, 0.001f, 1e-6f);
  EXPECT_EQ(p.x, 1.0f);
  // A ray nearly parallel to the ground ends 1000 units out, above the plane.
  p = shadow_point(ground, Vector3(0, 2, 0), Vector3(-1, 2.001f, 0));
  EXPECT_GT(p.x, 999.0f);
  EXPECT_GT(p.y, 0.001f);
  // Light below the corner: the ray rises and the corner stays.
  p = shadow_point(ground, Vector3(0, 2, 0), Vector3(0, -1, 0));
  EXPECT_EQ(p.y, 2.0f);
}

TEST_F(EffectFrame, ShadowOpacityClampsToTheAlphaByte) {
  // Opacity goes into the top byte and the colour stays black: 1.5 clamps to 0xFF, and 0.5 gives
  // 127.5, cut down to 0x7F. NaN has to end as 0 explicitly, because converting NaN to an integer
  // is undefined in C++.
  EXPECT_EQ(shadow_colour(1.5f), 0xFF000000u);
  EXPECT_EQ(shadow_colour(-0.5f), 0u);
  EXPECT_EQ(shadow_colour(0.5f), 0x7F000000u);
  EXPECT_EQ(shadow_colour(NAN), 0u);
}

TEST_F(EffectFrame, ShadowedQuadLeavesDepthWritesOnOnlyWithoutShadows) {
  Texture* tex = texture(8, 8, disc(8));
  // The smallest pair that shows the difference: with no shadow copies depth writes end up on, and
  // with one copy they end up off. Texture addressing ends as wrap in both.
  for (int32_t count : {0, 1}) {
    ShadowedQuadParams p{Ref<TextureBase>(tex), count, 0.5f, 1, 1, Vector3(0, 0, 0), Vector3(1, 1, 1),
                         Vector3(0, 0, 0)};
    run_one(effect<ShadowedQuadEffect>(p));
    EXPECT_EQ(state(D3DRS_ZWRITEENABLE), DWORD(count ? FALSE : TRUE)) << count;
    DWORD address = 0;
    g_device->GetSamplerState(0, D3DSAMP_ADDRESSU, &address);
    EXPECT_EQ(address, DWORD{D3DTADDRESS_WRAP});
  }
  random_seed(5);
  run_one(effect<ShadowedQuadEffect>(ShadowedQuadParams{Ref<TextureBase>(tex), 2, 0.5f, 1, 1, {}, {1, 1, 1}, {}}));
  random_seed(0);
  for (int i = 0; i < 6; ++i) random_int();
  EXPECT_EQ(g_random_state, [] {
    uint32_t s = 0;
    for (int i = 0; i < 6; ++i) s = s * 214013u + 2531011u;
    return s;
  }()) << "two copies draw six values after reseeding with 0";
}

// The quad stands on the ground in front of a grey floor colour, lit from behind on the
// left; eight jittered copies of its disc shape darken the floor in front on the right.
TEST_F(EffectFrame, ShadowedQuadWithSoftShadowGolden) {
  Texture* tex = texture(16, 16, disc(16));
  // A copy, so the fixture's own light is not moved. The context points at this local, which
  // therefore has to live until run() returns.
  Light light = *ctx_.main_light;
  light.position = Vector3(-5, 5, -3);
  ctx_.main_light = &light;
  EffectList* list = tl_.list();
  // The clear comes first in the list, because it would wipe out anything drawn before it.
  Timeline::add(list, effect<ClearEffect>(ClearParams{Vector4(0.55f, 0.6f, 0.65f, 1), 1, 0, 1}));
  Timeline::add(list, effect<ShadowedQuadEffect>(ShadowedQuadParams{Ref<TextureBase>(tex), 8, 0.35f, 1, 1,
                                                                   Vector3(0, 0, 0), Vector3(1, 1, 1),
                                                                   Vector3(0, 0.4f, 0)}));
  run(list, 1.0f);
  expect_golden("shadowed_quad");
}

// One cell: texture coordinates (0, 1) at the bottom left and (1, 0) at the top right.
TEST_F(EffectFrame, GridPassOfOneCellSpansClipSpace) {
  // The shader writes the texture coordinates out as colour, u in red and v in green, so pixels
  // can be read as coordinates.
  GridMaterial m("ps_1_1\ntexcoord t0\nmov r0, t0\n");
  Texture* tex = texture(1, 1, {0xFFFFFFFF});
  // A translation left in the world matrix beforehand, so the check for identity below cannot pass
  // by accident.
  ctx_.world.m[3][0] = 5;
  run_one(effect<GridPassEffect>(GridPassParams{1, Ref<Material>(m.get()), Ref<TextureBase>(tex)}));
  EXPECT_EQ(ctx_.mesh_texture_word(1), tex);
  EXPECT_EQ(ctx_.world.m[3][0], 0.0f) << "the world is identity";
  const uint32_t bottom_left = pixel(0, 63), top_right = pixel(63, 0);
  // One pixel is about 255 / 64 = 4 steps of a channel, so the limits of 8 and 247 leave room for
  // the corner pixels not lying exactly on the corners.
  EXPECT_LT(bottom_left >> 16, 8u);
  EXPECT_GT((bottom_left >> 8) & 0xFF, 247u);
  EXPECT_GT(top_right >> 16, 247u);
  EXPECT_LT((top_right >> 8) & 0xFF, 8u);
  expect_golden("grid_pass_coordinates");
}

TEST_F(EffectFrame, GridPassOverATextureThroughAPixelShaderGolden) {
  GridMaterial m("ps_1_1\ntex t0\nmul r0, t0, c0\n");
  m.get()->pixel_literal_count = 1;
  // The shader multiplies by c0, and this literal fills register 0: a white texel keeps its red
  // and comes out with 0.8 green and half blue.
  m.get()->pixel_literal[0] = ShaderConstantLiteral{0, {1.0f, 0.8f, 0.5f, 1.0f}};
  Texture* tex = texture(4, 4, checker(4, 0xFFFFFFFF, 0xFF406080));
  run_one(effect<GridPassEffect>(GridPassParams{3, Ref<Material>(m.get()), Ref<TextureBase>(tex)}));
  expect_golden("grid_pass_texture");
}

TEST_F(EffectFrame, GridPassWithoutCellsOrMaterialLeavesFrameAndContext) {
  GridMaterial m("ps_1_1\ntexcoord t0\nmov r0, t0\n");
  Texture* tex = texture(1, 1, {0xFFFFFFFF});
  // No cells, a negative count, and a null material with a valid count; each alone must be enough
  // to draw nothing.
  const GridPassParams none[] = {{0, Ref<Material>(m.get()), Ref<TextureBase>(tex)},
                                 {-2, Ref<Material>(m.get()), Ref<TextureBase>(tex)},
                                 {2, Ref<Material>(), Ref<TextureBase>(tex)}};
  for (const GridPassParams& p : none) {
    run_one(effect<GridPassEffect>(p));
    // The pass that draws leaves its texture in this word, so null shows that these three stopped
    // before setting it.
    EXPECT_EQ(ctx_.mesh_texture_word(1), nullptr);
    EXPECT_EQ(pixel(32, 32), 0u);
  }
}

TEST_F(EffectFrame, SceneEffectSetsAlphaTestAndTheSceneValue) {
  // The scene is empty, so the test is about the states and the value that the effect sets around
  // it.
  Scene scene{};
  const DWORD funcs[] = {D3DCMP_ALWAYS, D3DCMP_LESS, D3DCMP_GREATER, D3DCMP_EQUAL};
  for (uint32_t index = 0; index < 4; ++index) {
    SceneParams p{Ref<Scene>(&scene), {}, {}, Vector3(1, 1, 1), index, -0.5f, 0.25f * static_cast<float>(index)};
    run_one(effect<SceneEffect>(p));
    EXPECT_EQ(state(D3DRS_ALPHAFUNC), funcs[index]);
    // The reference passed in is -0.5; without its sign, 0.5 * 255 is cut down to 127.
    EXPECT_EQ(state(D3DRS_ALPHAREF), 127u) << "the reference's magnitude";
    EXPECT_EQ(state(D3DRS_ALPHATESTENABLE), DWORD{TRUE});
    EXPECT_EQ(ctx_.scene_value, 0.25f * static_cast<float>(index));
  }
  g_device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  run_one(effect<SceneEffect>(SceneParams{Ref<Scene>(), {}, {}, {}, 1, 1, 9}));
  EXPECT_EQ(state(D3DRS_ALPHATESTENABLE), DWORD{FALSE}) << "no scene, nothing set";
  // Still 0.25 * 3 from the last pass of the loop, and not the 9 passed in just now.
  EXPECT_EQ(ctx_.scene_value, 0.75f);
}

// A sunburst drawn into a render target, then a sprite showing the target's texture on
// the back buffer; inside the target a viewport confines a clear to its middle.
TEST_F(EffectFrame, RenderTargetTextureOnALaterSpriteGolden) {
  RenderTarget rt{};
  rt.colour.create(32, 32, D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET);
  rt.depth.create(32, 32, D3DFMT_D24S8, D3DUSAGE_DEPTHSTENCIL);
  EffectList* list = tl_.list();
  // The later effects take this one, or the viewport below it, as their parent. Only the target
  // itself goes into the list, and the children run through it in the order they were created.
  RenderTargetEffect* target = effect<RenderTargetEffect>(RenderTargetParams{Ref<RenderTarget>(&rt), 0, 1});
  effect<ClearEffect>(ClearParams{Vector4(0.1f, 0.2f, 0.6f, 1), 4, 0, 1}, target);
  SunburstParams burst = sunburst(6, 0.0f);
  burst.scale = Vector3(2, 2, 1);
  effect<SunburstEffect>(burst, target);
  ViewportEffect* middle = effect<ViewportEffect>(ViewportParams{0.25f, 0.25f, 0.75f, 0.5f}, target);
  effect<ClearEffect>(ClearParams{Vector4(0.2f, 0.9f, 0.3f, 1), 1, 0, 1}, middle);
  Timeline::add(list, target);
  // The sprite reads the target's colour texture, so it must come after the target in the list,
  // when the texture has been drawn and is no longer bound for drawing.
  SpriteParams show = full_screen_sprite(&rt.colour);
  show.scale_x = show.scale_y = 0.75f;
  show.angle = 0.2f;
  Timeline::add(list, effect<SpriteEffect>(show));
  run(list, 1.0f);
  expect_golden("render_target_on_sprite");

  // The viewport, saved while the target was bound, is put back after the target was
  // unbound: the back buffer keeps the target-sized viewport for the rest of the frame.
  D3DVIEWPORT9 v{};
  g_device->GetViewport(&v);
  EXPECT_EQ(v.Width, 32u);
  EXPECT_EQ(v.Height, 32u);
  // The target is a local of this test, so its two surfaces are released here by hand while the
  // device still exists.
  rt.colour.release();
  rt.depth.release();
}
