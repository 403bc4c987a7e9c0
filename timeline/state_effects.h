// Effects that draw nothing themselves: they play another list, clear, redirect drawing
// into a viewport, or only group their children.
#pragma once

#include <cstddef>
#include <cstdint>

#include <d3d9.h>

#include "math/vector3.h"
#include "math/vector4.h"
#include "pack/ref.h"
#include "timeline/effect.h"

struct EffectList;
struct Placeholder;
struct Music;

// Parameter blocks, as tracks address them.
struct ListInstanceParams {
  float list_time;  // the time at which the list is played
  Ref<EffectList> list;
};
static_assert(sizeof(ListInstanceParams) == 8 && offsetof(ListInstanceParams, list) == 4);

struct ClearParams {
  Vector4 colour;
  uint32_t flag_index;  // row of the clear-flag table
  uint32_t stencil;
  float depth;
};
static_assert(sizeof(ClearParams) == 28 && offsetof(ClearParams, depth) == 24);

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

// Plays its list, both passes, at the block's list time inside its own render.
class ListInstanceEffect : public Effect {
 public:
  void render(RenderContext* ctx, float time, float dt) override;
};

class ClearEffect : public Effect {
 public:
  void render(RenderContext* ctx, float time, float dt) override;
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

// Clear flags by the block's index; an index outside the table clears nothing.
DWORD clear_flags(uint32_t index);
