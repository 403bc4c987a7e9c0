// Effects that draw nothing themselves: they play another list, set the camera, a light,
// shader vectors and texture slots of the render context, clear, redirect drawing into a
// render target or a viewport, or only group their children. What they set stays for
// the rest of the frame; only the render-target and viewport effects undo theirs.
#pragma once

#include <cstddef>
#include <cstdint>

#include <d3d9.h>

#include "math/vector3.h"
#include "math/vector4.h"
#include "pack/ref.h"
#include "render/camera.h"
#include "render/light.h"
#include "timeline/effect.h"

class TextureBase;
struct EffectList;
struct Placeholder;
struct Music;
struct RenderTarget;

// Parameter blocks, as tracks address them.
struct ListInstanceParams {
  float list_time;  // the time at which the list is played
  Ref<EffectList> list;
};
static_assert(sizeof(ListInstanceParams) == 8 && offsetof(ListInstanceParams, list) == 4);

struct CameraParams {
  Vector3 eye;
  Vector3 target;
  float fov;  // radians, across x
  float aspect;
};
static_assert(sizeof(CameraParams) == 32 && offsetof(CameraParams, aspect) == 28);

struct LightParams {
  Vector3 position;
  Vector3 target;  // the light shines from the position toward it
  Vector4 colour;
  float range;
  float fov;      // the projector's
  uint32_t slot;  // light slot of the context, 0 to 2
};
static_assert(sizeof(LightParams) == 52 && offsetof(LightParams, colour) == 24 && offsetof(LightParams, slot) == 48);

struct ClearParams {
  Vector4 colour;
  uint32_t flag_index;  // row of the clear-flag table
  uint32_t stencil;
  float depth;
};
static_assert(sizeof(ClearParams) == 28 && offsetof(ClearParams, depth) == 24);

// Modes: 0 colour and depth, 1 colour only, 2 depth only; others act as 0.
struct RenderTargetParams {
  Ref<RenderTarget> target;
  uint32_t mode;
  uint32_t rebuild_mipmaps;  // non-zero: the colour texture's mipmaps after the children drew
};
static_assert(sizeof(RenderTargetParams) == 12 && offsetof(RenderTargetParams, rebuild_mipmaps) == 8);

// Edges as fractions of render target 0's size.
struct ViewportParams {
  float left, top, right, bottom;
};
static_assert(sizeof(ViewportParams) == 16);

struct PlaceholderGroupParams {
  Ref<Placeholder> placeholder;  // not used
};
struct MusicGroupParams {
  Ref<Music> music;  // not used
};
static_assert(sizeof(PlaceholderGroupParams) == 4 && sizeof(MusicGroupParams) == 4);

struct ShaderVectorParams {
  uint32_t index;  // of the context's shader vectors, 0 to 7
  Vector4 value;
};
static_assert(sizeof(ShaderVectorParams) == 20 && offsetof(ShaderVectorParams, value) == 4);

struct TextureSlotParams {
  uint32_t index;  // of the context's texture slots, 0 to 7
  Ref<TextureBase> texture;
};
static_assert(sizeof(TextureSlotParams) == 8);

// Plays its list, both passes, at the block's list time inside its own render.
class ListInstanceEffect : public Effect {
 public:
  void render(RenderContext* ctx, float time, float dt) override;
};

// The context's camera, view, projection and eye; the frame's aspect ratio.
class CameraEffect : public Effect {
 public:
  void render(RenderContext* ctx, float time, float dt) override;

 private:
  Camera camera_;
};

// The context's main light and one light slot, at half the block's colour.
class LightEffect : public Effect {
 public:
  void render(RenderContext* ctx, float time, float dt) override;

 private:
  Light light_;
};

class ClearEffect : public Effect {
 public:
  void render(RenderContext* ctx, float time, float dt) override;
};

// Its children draw into a render target; its post-render puts the old targets back
// before the children post-render.
class RenderTargetEffect : public Effect {
 public:
  void render(RenderContext* ctx, float time, float dt) override;
  void post_render(RenderContext* ctx, float time, float dt) override;
};

// Its children draw into a part of the target; its post-render puts the old viewport back.
class ViewportEffect : public Effect {
 public:
  void render(RenderContext* ctx, float time, float dt) override;
  void post_render(RenderContext* ctx, float time, float dt) override;

 private:
  D3DVIEWPORT9 saved_;
};

// Groups that only render their children.
class GroupEffect : public Effect {};
class PlaceholderGroupEffect : public GroupEffect {};
class MusicGroupEffect : public GroupEffect {};

class ShaderVectorEffect : public Effect {
 public:
  void render(RenderContext* ctx, float time, float dt) override;
};

class TextureSlotEffect : public Effect {
 public:
  void render(RenderContext* ctx, float time, float dt) override;
};

// Clear flags by the block's index; an index outside the table clears nothing.
DWORD clear_flags(uint32_t index);
