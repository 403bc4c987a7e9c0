// Effects that put pixels on the current target: a scene through its materials, a
// material over a grid covering clip space, and sprites, sunbursts and shadowed quads
// drawn as immediate-mode primitives with the device states they set themselves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "math/vector3.h"
#include "math/vector4.h"
#include "pack/ref.h"
#include "timeline/effect.h"

class TextureBase;
struct Plane;
struct Scene;
struct Material;

// Parameter blocks, as tracks address them.
struct SceneParams {
  Ref<Scene> scene;
  Vector3 position;
  Vector3 rotation;  // Euler angles
  Vector3 scale;
  uint32_t alpha_func;  // scene alpha-test function index, 0 to 3
  float alpha_ref;
  float scene_value;  // for the shaders
};
static_assert(sizeof(SceneParams) == 52 && offsetof(SceneParams, alpha_func) == 40);

struct SpriteParams {
  Ref<TextureBase> texture;
  Vector4 colour;
  uint32_t blend_mode;   // 0 to 4
  uint32_t depth_mode;   // 0 drawn over everything, 1 only where nothing nearer was drawn
  uint32_t alpha_func;   // sprite alpha-test function index, 0 to 4
  float alpha_ref;
  uint32_t linear;       // non-zero: linear filtering, else point
  uint32_t write_mask;   // colour-write mask index, 0 to 3
  float x, y;            // clip space
  float scale_x, scale_y;
  float angle;           // about the view axis
};
static_assert(sizeof(SpriteParams) == 64 && offsetof(SpriteParams, x) == 44 && offsetof(SpriteParams, angle) == 60);

struct GridPassParams {
  int32_t cells;  // per side
  Ref<Material> material;
  Ref<TextureBase> texture;
};
static_assert(sizeof(GridPassParams) == 12);

struct SunburstParams {
  Vector3 position;
  Vector3 scale;
  Vector3 rotation;
  int32_t wedges;
  Vector4 colour_a;  // even wedges
  Vector4 colour_b;  // odd wedges
  float start_angle;
};
static_assert(sizeof(SunburstParams) == 76 && offsetof(SunburstParams, colour_a) == 40 &&
              offsetof(SunburstParams, start_angle) == 72);

struct ShadowedQuadParams {
  Ref<TextureBase> texture;
  int32_t shadow_count;
  float shadow_opacity;
  float repeat_u, repeat_v;
  Vector3 position;
  Vector3 scale;
  Vector3 rotation;
};
static_assert(sizeof(ShadowedQuadParams) == 56 && offsetof(ShadowedQuadParams, position) == 20 &&
              offsetof(ShadowedQuadParams, rotation) == 44);

// The sprite's vertex: position, packed diffuse colour, one coordinate set.
struct SpriteVertex {
  float x, y, z;
  uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(SpriteVertex) == 24);
constexpr uint32_t SPRITE_VERTEX_FVF = 0x142;  // D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1

class SceneEffect : public Effect {
 public:
  void render(RenderContext* ctx, float time, float dt) override;
};

// A full-screen pass: the material over N x N cells spanning clip space.
class GridPassEffect : public Effect {
 public:
  void render(RenderContext* ctx, float time, float dt) override;
};

// A textured rectangle in clip space at the far end of the depth range.
class SpriteEffect : public Effect {
 public:
  void render(RenderContext* ctx, float time, float dt) override;
};

// Wedges of two alternating colours tiling the unit disc.
class SunburstEffect : public Effect {
 public:
  void render(RenderContext* ctx, float time, float dt) override;
};

// A textured quad standing on its x axis, with soft shadows cast on the ground plane
// from jittered copies of the main light.
class ShadowedQuadEffect : public Effect {
 public:
  void render(RenderContext* ctx, float time, float dt) override;
};

// The shadowed quad's pieces. The light moved by three draws of the shared generator
// (z, then y, then x, each in -0.5..0.5).
Vector3 jitter_light(const Vector3& light);
// Where the ray from the light through a corner meets the ground within 1000 units
// beyond the corner (the corner itself when the ray rises from the ground).
Vector3 shadow_point(const Plane& ground, const Vector3& corner, const Vector3& light);
// Black with the opacity as alpha, clamped to 0..255.
uint32_t shadow_colour(float opacity);
