// The base of every effect type: an interval of its parent's time, children, tracks
// and noise modulators over a parameter block, and the update, render and post-render
// that the timeline calls at the effect's local time.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "timeline/curve.h"
#include "timeline/effect_modulator.h"

struct RenderContext;
class Effect;

constexpr uint32_t EFFECT_CHILD_CAPACITY = 256;
constexpr uint32_t EFFECT_PARAM_CAPACITY = 8192;
// One track or modulator per set bit of a 32-bit mask: no more than 32 of each.
constexpr uint32_t EFFECT_MAX_LOADED = 32;

// What an effect holds, in the order the loader fills it.
struct EffectRecord {
  // From parent to modulator_count: the stored header.
  uint32_t parent;  // 1-based effect registry index, 0 for a top-level effect
  float start;
  float end;
  uint32_t track_mask;
  uint32_t modulator_mask;
  uint32_t track_count;
  uint32_t modulator_count;
  uint32_t param_bytes;
  uint32_t child_count;
  Effect* children[EFFECT_CHILD_CAPACITY];
  // track_count curves and modulator_count modulators, made when they are loaded.
  Curve* tracks;
  EffectModulator* modulators;
  // The block as the last update left it, and as loaded.
  alignas(16) uint8_t params[EFFECT_PARAM_CAPACITY];
  alignas(16) uint8_t base_params[EFFECT_PARAM_CAPACITY];
  uint32_t type;  // the type code it was made from
};

class Effect : public EffectRecord {
 public:
  Effect();
  virtual ~Effect() = default;

  // Base values, then the tracks, then the modulators; then the active children.
  virtual void update(float time, float dt);
  // The active children, at their own local times.
  virtual void render(RenderContext* ctx, float time, float dt);
  virtual void post_render(RenderContext* ctx, float time, float dt);

  bool active_at(float parent_time) const { return parent_time >= start && parent_time < end; }

 protected:
  // The current parameter block as its type's layout.
  template <typename Block>
  Block block() const {
    static_assert(std::is_trivially_copyable_v<Block> && sizeof(Block) <= EFFECT_PARAM_CAPACITY);
    Block b;
    std::memcpy(&b, params, sizeof b);
    return b;
  }
};
