/*
 * Draws timeline effects through Direct3D 9: a placed scene, a full-range grid, a textured sprite,
 * a ring of coloured wedges and a textured quad with soft shadows. Each render copies its
 * parameter block, sets the device states it needs, submits its geometry and ends in
 * Effect::render, even when it had nothing to draw. Device state outlives a call, so what one
 * effect leaves set is seen by the next. The fixed-function effects share the small state helpers,
 * whose order matters where a later call overrides an earlier one.
 */
#include "timeline/drawing_effects.h"

#include <cmath>

#include <d3d9.h>

#include "services/device.h"
#include "math/float_to_int.h"
#include "math/matrix4.h"
#include "math/plane.h"
#include "math/random.h"
#include "render/device_states.h"
#include "render/light.h"
#include "render/material.h"
#include "render/render_context.h"
#include "render/texture_base.h"
#include "render/vertex.h"
#include "scene/scene.h"
#include "timeline/effect_colour.h"

namespace {

// A table's entry for an index; an index the format does not define takes the first.
template <typename T, size_t N>
T table_entry(const T (&table)[N], uint32_t index) {
  // A sprite depth mode of 2, for example, is past the two entries and gives D3DCMP_ALWAYS.
  return index < N ? table[index] : table[0];
}

// The scene and sprite tables number their tests differently: index 1 is LESS here but GREATER for
// sprites, so they cannot be merged.
constexpr DWORD kSceneAlphaFuncs[] = {D3DCMP_ALWAYS, D3DCMP_LESS, D3DCMP_GREATER, D3DCMP_EQUAL};
constexpr DWORD kSpriteAlphaFuncs[] = {D3DCMP_ALWAYS, D3DCMP_GREATER, D3DCMP_LESS, D3DCMP_EQUAL, D3DCMP_GREATEREQUAL};
constexpr DWORD kSpriteDepthFuncs[] = {D3DCMP_ALWAYS, D3DCMP_LESSEQUAL};
// Bits 1, 2, 4 and 8 are red, green, blue and alpha, so the entries write everything, colour only,
// alpha only and nothing.
constexpr DWORD kSpriteWriteMasks[] = {0xF, 0x7, 0x8, 0x0};

// The rows of the table below are, in order, ordinary transparency, adding, subtracting the source
// from the target, and multiplying the target by the source colour.
struct SpriteBlend {
  DWORD source, destination, op;
};
// Modes 1 to 4; mode 0 only switches blending off.
constexpr SpriteBlend kSpriteBlends[] = {
    {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD},
    {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD},
    {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT},
    {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD},
};

constexpr float TWO_PI = 6.2831855f;

void set_render_state(D3DRENDERSTATETYPE state, DWORD value) { g_device->SetRenderState(state, value); }
// The cast relies on Matrix4 having the memory layout of D3DMATRIX.
void set_transform(D3DTRANSFORMSTATETYPE state, const Matrix4& m) {
  g_device->SetTransform(state, reinterpret_cast<const D3DMATRIX*>(&m));
}
// An alpha reference as the device takes it: truncated, no clamping.
DWORD alpha_reference(float r) { return static_cast<DWORD>(float_to_int(r * 255.0f)); }

// Covers stages up to 3. Passing 1 keeps the texture just bound to stage 0; passing 0 leaves none.
void unbind_stages(uint32_t first) {
  for (uint32_t stage = first; stage < 4; ++stage) set_texture_cached(stage, nullptr);
}

// With both shaders null the fixed-function pipeline runs, which is what makes the transforms and
// vertex formats set here take effect.
void no_shaders() {
  g_device->SetPixelShader(nullptr);
  g_device->SetVertexShader(nullptr);
}

// The blend operation ADD; no culling, solid fill, depth tested (LESSEQUAL) and written.
void solid_depth_writing_states() {
  set_render_state(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
  set_render_state(D3DRS_FILLMODE, D3DFILL_SOLID);
  set_render_state(D3DRS_ZENABLE, TRUE);
  set_render_state(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  set_render_state(D3DRS_ZWRITEENABLE, TRUE);
}

void set_view_and_projection(const RenderContext* ctx) {
  set_transform(D3DTS_VIEW, ctx->view);
  set_transform(D3DTS_PROJECTION, ctx->projection);
}

}  // namespace

void SceneEffect::render(RenderContext* ctx, float t, float dt) {
  const SceneParams p = block<SceneParams>();
  if (p.scene) {
    set_render_state(D3DRS_ALPHATESTENABLE, TRUE);
    set_render_state(D3DRS_ALPHAFUNC, table_entry(kSceneAlphaFuncs, p.alpha_func));
    // The sign of the reference is dropped before scaling: -0.5 becomes 127, as 127.5 is
    // truncated.
    set_render_state(D3DRS_ALPHAREF, alpha_reference(std::fabs(p.alpha_ref)));
    Matrix4 world;
    world.compose_euler(p.rotation, p.scale, p.position);
    // Stored in the context before the scene is rendered with that same context.
    ctx->scene_value = p.scene_value;
    p.scene->render(ctx, world);
  }
  Effect::render(ctx, t, dt);
}

// Covers the square from -1 to 1 with cells by cells quads. With 4 cells each is 0.5 wide and
// spans 0.25 of the texture. Zero or negative counts draw nothing.
void GridPassEffect::render(RenderContext* ctx, float t, float dt) {
  const GridPassParams p = block<GridPassParams>();
  if (p.material && p.cells > 0) {
    // The texture and the identity world matrix go into the context before apply, which receives
    // that context.
    ctx->mesh_texture_word(1) = p.texture.get();
    ctx->world.set_identity();
    p.material->apply(ctx);
    g_device->SetFVF(VERTEX_FVF);
    Vertex v[6];
    for (Vertex& vertex : v) vertex.diffuse = 0xFFFFFFFF;
    const float s = 2.0f / static_cast<float>(p.cells);
    const float d = 1.0f / static_cast<float>(p.cells);
    // Positions and coordinates accumulate by repeated single-precision addition.
    float y = -1.0f, v0 = 0.0f;
    for (int32_t row = 0; row < p.cells; ++row) {
      // The far edge is computed once and becomes the near edge of the next row, so neighbouring
      // cells share exactly equal coordinates and leave no gaps. Computing each edge from its
      // index could round differently.
      const float ye = y + s, ve = v0 + d;
      float x = -1.0f, u = 0.0f;
      for (int32_t col = 0; col < p.cells; ++col) {
        const float xe = x + s, ue = u + d;
        // Two triangles share the diagonal. The second coordinate is flipped, so the bottom row at
        // y = -1 samples v = 1.
        const float corners[6][4] = {{x, y, u, 1.0f - v0},   {x, ye, u, 1.0f - ve},   {xe, y, ue, 1.0f - v0},
                                     {xe, y, ue, 1.0f - v0}, {x, ye, u, 1.0f - ve}, {xe, ye, ue, 1.0f - ve}};
        for (int i = 0; i < 6; ++i) {
          v[i].position = Vector3(corners[i][0], corners[i][1], 0.0f);
          v[i].uv0[0] = corners[i][2];
          v[i].uv0[1] = corners[i][3];
        }
        g_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(Vertex));
        x = xe;
        u = ue;
      }
      y = ye;
      v0 = ve;
    }
  }
  Effect::render(ctx, t, dt);
}

void SpriteEffect::render(RenderContext* ctx, float t, float dt) {
  const SpriteParams p = block<SpriteParams>();
  if (p.texture) {
    const uint32_t colour = pack_effect_colour(p.colour);
    // Modes are numbered from 1 and the table from 0, hence the subtraction. Other values,
    // including 0, only disable blending and leave the factors as they were.
    if (p.blend_mode >= 1 && p.blend_mode <= 4) {
      const SpriteBlend& b = kSpriteBlends[p.blend_mode - 1];
      set_render_state(D3DRS_SRCBLEND, b.source);
      set_render_state(D3DRS_DESTBLEND, b.destination);
      set_render_state(D3DRS_BLENDOP, b.op);
      set_render_state(D3DRS_ALPHABLENDENABLE, TRUE);
    } else {
      set_render_state(D3DRS_ALPHABLENDENABLE, FALSE);
    }
    set_default_texture_stages();
    set_default_samplers(p.linear != 0);
    set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
    set_render_state(D3DRS_FILLMODE, D3DFILL_SOLID);
    set_render_state(D3DRS_ZENABLE, TRUE);
    set_render_state(D3DRS_ZFUNC, table_entry(kSpriteDepthFuncs, p.depth_mode));
    // Sprites may be tested against depth but never write it, so they do not hide what is drawn
    // after them.
    set_render_state(D3DRS_ZWRITEENABLE, FALSE);
    set_render_state(D3DRS_ALPHATESTENABLE, TRUE);
    set_render_state(D3DRS_ALPHAFUNC, table_entry(kSpriteAlphaFuncs, p.alpha_func));
    set_render_state(D3DRS_ALPHAREF, alpha_reference(p.alpha_ref));
    set_render_state(D3DRS_COLORWRITEENABLE, table_entry(kSpriteWriteMasks, p.write_mask));
    p.texture->bind(0);
    unbind_stages(1);
    // Comes before the world matrix is set below, so that matrix is the one in force for the draw.
    reset_transforms();
    no_shaders();

    Matrix4 world;
    // Only a turn about z, a scale in x and y and a shift in the plane are applied; depth stays
    // the quad's own 1.
    world.compose_euler(Vector3(0.0f, 0.0f, p.angle), Vector3(p.scale_x, p.scale_y, 1.0f), Vector3(p.x, p.y, 0.0f));
    set_transform(D3DTS_WORLD, world);
    const SpriteVertex quad[4] = {{-1.0f, 1.0f, 1.0f, colour, 0.0f, 0.0f},
                                  {-1.0f, -1.0f, 1.0f, colour, 0.0f, 1.0f},
                                  {1.0f, 1.0f, 1.0f, colour, 1.0f, 0.0f},
                                  {1.0f, -1.0f, 1.0f, colour, 1.0f, 1.0f}};
    g_device->SetFVF(SPRITE_VERTEX_FVF);
    g_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SpriteVertex));
    // Puts back the blend operation and write mask. The other effects here do not set the mask
    // themselves, so a sprite that masks colour would otherwise affect them.
    set_render_state(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    set_render_state(D3DRS_COLORWRITEENABLE, 0xF);
  }
  Effect::render(ctx, t, dt);
}

// Builds a unit disc in the z = 0 plane from separate triangles around the origin. The states are
// set even when there are no wedges.
void SunburstEffect::render(RenderContext* ctx, float t, float dt) {
  const SunburstParams p = block<SunburstParams>();
  const uint32_t colours[2] = {pack_effect_colour(p.colour_a), pack_effect_colour(p.colour_b)};
  set_render_state(D3DRS_ALPHATESTENABLE, FALSE);
  set_render_state(D3DRS_ALPHABLENDENABLE, FALSE);
  solid_depth_writing_states();
  set_default_texture_stages();
  // No texture is bound at any stage, so the colour comes from the vertices.
  unbind_stages(0);
  no_shaders();
  Matrix4 world;
  world.compose_euler(p.rotation, p.scale, p.position);
  set_transform(D3DTS_WORLD, world);
  set_view_and_projection(ctx);
  g_device->SetFVF(VERTEX_FVF);

  if (p.wedges >= 1) {
    // The wedges divide the full circle: 8 of them are 45 degrees each.
    const float w = TWO_PI / static_cast<float>(p.wedges);
    float a = p.start_angle;
    Vertex v[3];
    for (int32_t i = 0; i < p.wedges; ++i) {
      const float b = a + w;
      // Colours alternate by index. With an odd count the first and last wedge, which touch, have
      // the same colour.
      for (Vertex& vertex : v) vertex.diffuse = colours[i & 1];
      v[0].position = Vector3(0.0f, 0.0f, 0.0f);
      v[1].position = Vector3(std::cos(a), std::sin(a), 0.0f);
      v[2].position = Vector3(std::cos(b), std::sin(b), 0.0f);
      g_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(Vertex));
      // The end angle is carried over so that adjoining wedges use the same edge points.
      a = b;
    }
  }
  Effect::render(ctx, t, dt);
}

// Moves the light by up to 0.5 along each axis. The three draws are separate statements because
// their order, z then y then x, decides which random number goes to which axis; inside one
// argument list that order would not be fixed.
Vector3 jitter_light(const Vector3& light) {
  const float dz = random_range(-0.5f, 0.5f);
  const float dy = random_range(-0.5f, 0.5f);
  const float dx = random_range(-0.5f, 0.5f);
  return Vector3(light.x + dx, light.y + dy, light.z + dz);
}

// Extends the ray from the light through the corner by 1000 units and intersects it with the
// ground. With ground at y = 0, a light at (0, 10, 0) and a corner at (1, 5, 0) give (2, 0, 0).
Vector3 shadow_point(const Plane& ground, const Vector3& corner, const Vector3& light) {
  Vector3 dir;
  vec3_sub(&dir, corner, light);
  dir.normalize();
  const Vector3 far_end(corner.x + dir.x * 1000.0f, corner.y + dir.y * 1000.0f, corner.z + dir.z * 1000.0f);
  Vector3 out;
  ground.intersect_segment(&out, corner, far_end);
  return out;
}

// Black with the opacity as alpha: 0.5 gives 0x7F000000. The clamp keeps the value within the top
// byte, and the negated test turns NaN into 0.
uint32_t shadow_colour(float opacity) {
  float alpha = opacity * 255.0f;
  if (!(alpha > 0.0f)) alpha = 0.0f;
  if (alpha > 255.0f) alpha = 255.0f;
  return static_cast<uint32_t>(float_to_int(alpha)) << 24;
}

void ShadowedQuadEffect::render(RenderContext* ctx, float t, float dt) {
  const ShadowedQuadParams p = block<ShadowedQuadParams>();
  if (p.texture) {
    set_render_state(D3DRS_ALPHATESTENABLE, TRUE);
    // Rejects pixels whose alpha is 0, so transparent parts of the texture write no depth either.
    set_render_state(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    set_render_state(D3DRS_ALPHAREF, 0);
    set_render_state(D3DRS_ALPHABLENDENABLE, TRUE);
    set_render_state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    set_render_state(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    solid_depth_writing_states();
    set_default_texture_stages();
    set_default_samplers(false);
    // Set after the default samplers so that wrapping holds; repeat counts above 1 need it to
    // tile.
    g_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    g_device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    p.texture->bind(0);
    unbind_stages(1);
    no_shaders();

    Matrix4 world;
    world.compose_euler(p.rotation, p.scale, p.position);
    set_transform(D3DTS_WORLD, world);
    set_view_and_projection(ctx);
    // The quad stands on its local origin, from y = 0 to 2, so position places its lower edge when
    // there is no rotation.
    const Vector3 corners[4] = {Vector3(-1.0f, 2.0f, 0.0f), Vector3(-1.0f, 0.0f, 0.0f), Vector3(1.0f, 2.0f, 0.0f),
                                Vector3(1.0f, 0.0f, 0.0f)};
    const float uv[4][2] = {{0.0f, p.repeat_v}, {0.0f, 0.0f}, {p.repeat_u, p.repeat_v}, {p.repeat_u, 0.0f}};
    Vertex quad[4];
    for (int j = 0; j < 4; ++j) {
      quad[j].position = corners[j];
      quad[j].diffuse = 0xFFFFFFFF;
      quad[j].uv0[0] = uv[j][0];
      quad[j].uv0[1] = uv[j][1];
    }
    g_device->SetFVF(VERTEX_FVF);
    g_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));

    if (p.shadow_count >= 1) {
      // solid_depth_writing_states enabled depth writes for the quad. The shadows lie on one plane
      // and overlap, so they blend over each other without writing depth.
      set_render_state(D3DRS_ZWRITEENABLE, FALSE);
      const uint32_t colour = shadow_colour(p.shadow_opacity);
      Vector3 world_corners[4];
      // The corners are taken to world space on the CPU because light and ground are given there.
      // The world matrix then becomes the identity, or the projected points would be transformed
      // again.
      for (int j = 0; j < 4; ++j) world.transform_point(&world_corners[j], corners[j]);
      Matrix4 identity;
      identity.set_identity();
      set_transform(D3DTS_WORLD, identity);
      const Vector3 light = ctx->main_light->position;
      const Plane ground(0.0f, 1.0f, 0.0f, 0.001f);
      Vertex shadow[4];
      for (int j = 0; j < 4; ++j) {
        shadow[j].diffuse = colour;
        shadow[j].uv0[0] = uv[j][0];
        // Shadows keep the quad's texture coordinates while its texture is still bound.
        shadow[j].uv0[1] = uv[j][1];
      }
      // The same jitter in every frame and for every shadowed quad.
      random_seed(0);
      // Each pass uses three random numbers, so raising shadow_count adds shadows without moving
      // the earlier ones.
      for (int32_t k = 0; k < p.shadow_count; ++k) {
        const Vector3 jittered = jitter_light(light);
        for (int j = 0; j < 4; ++j) shadow[j].position = shadow_point(ground, world_corners[j], jittered);
        g_device->SetFVF(VERTEX_FVF);
        g_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, shadow, sizeof(Vertex));
      }
    }
  }
  Effect::render(ctx, t, dt);
}
