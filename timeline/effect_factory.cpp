/*
 * Maps each stored type code to a block layout and a class, and builds effects from that table.
 * create_effect looks the code up, constructs the object in pack memory, lets read_fields fill its
 * parameter block and keeps a second copy as the base that Effect::update starts from. The list
 * loader consults the same layouts through floats_cover to decide which bytes a track or modulator
 * may write. Static assertions tie the total width of a layout to the struct that the effect
 * copies its block into.
 */
#include "timeline/effect_factory.h"

#include <new>

#include "pack/pack_alloc.h"
#include "pack/pack_error.h"
#include "timeline/drawing_effects.h"
#include "timeline/state_effects.h"

namespace {

// Bytes each field type writes into a block; float fields are the only ones tracks and
// modulators may address.
constexpr uint32_t field_width(uint32_t type) { return type == 8 ? 16 : type == 9 ? 12 : 4; }
// Type 4 is one float, 9 is three and 8 is four. Other types hold values such as an index or a
// reference, which interpolation or added noise would turn into something else.
constexpr bool is_float_field(uint32_t type) { return type == 4 || type == 8 || type == 9; }

// Adds the widths without padding: the shadowed quad's {20, 1, 4, 4, 4, 9, 9, 9} gives 5 * 4 + 3 *
// 12 = 56, the size asserted for its struct.
template <size_t N>
constexpr uint32_t block_width(const uint32_t (&types)[N]) {
  uint32_t bytes = 0;
  for (uint32_t t : types) bytes += field_width(t);
  return bytes;
}

// In each pair of arrays, entry f of the types and entry f of the streams describe one field, in
// the order of the struct's members. Fields may share a stream, so reordering them also changes
// which value each one takes.
constexpr uint32_t kListInstanceTypes[] = {4, 28}, kListInstanceStreams[] = {269, 270};
constexpr uint32_t kSceneTypes[] = {17, 9, 9, 9, 1, 4, 4};
constexpr uint32_t kSceneStreams[] = {238, 262, 263, 264, 242, 243, 241};
constexpr uint32_t kCameraTypes[] = {9, 9, 4, 4}, kCameraStreams[] = {266, 266, 267, 268};
constexpr uint32_t kLightTypes[] = {9, 9, 8, 4, 4, 1}, kLightStreams[] = {262, 262, 259, 240, 240, 240};
constexpr uint32_t kClearTypes[] = {8, 1, 1, 4}, kClearStreams[] = {255, 256, 257, 258};
constexpr uint32_t kTargetTypes[] = {29, 1, 1}, kTargetStreams[] = {271, 272, 273};
constexpr uint32_t kViewportTypes[] = {4, 4, 4, 4}, kViewportStreams[] = {274, 275, 276, 277};
constexpr uint32_t kSpriteTypes[] = {20, 8, 1, 1, 1, 4, 1, 1, 4, 4, 4, 4, 4};
constexpr uint32_t kSpriteStreams[] = {236, 249, 248, 250, 251, 252, 253, 254, 245, 245, 247, 247, 246};
constexpr uint32_t kPlaceholderTypes[] = {30}, kGroupStreams[] = {260};
constexpr uint32_t kShaderVectorTypes[] = {1, 8}, kShaderVectorStreams[] = {280, 281};
constexpr uint32_t kTextureSlotTypes[] = {1, 20}, kTextureSlotStreams[] = {278, 279};
constexpr uint32_t kQuadTypes[] = {20, 1, 4, 4, 4, 9, 9, 9};
constexpr uint32_t kQuadStreams[] = {236, 246, 246, 246, 246, 245, 247, 246};
constexpr uint32_t kSunburstTypes[] = {9, 9, 9, 1, 8, 8, 4};
constexpr uint32_t kSunburstStreams[] = {245, 247, 246, 246, 246, 246, 246};
constexpr uint32_t kGridTypes[] = {1, 21, 20}, kGridStreams[] = {246, 246, 246};
constexpr uint32_t kMusicGroupTypes[] = {31};

// Effects copy the block's bytes straight into these structs, so a field added on one side alone
// stops the build here. Equal sizes do not prove equal order: two swapped fields of the same width
// still pass.
static_assert(block_width(kListInstanceTypes) == sizeof(ListInstanceParams));
static_assert(block_width(kSceneTypes) == sizeof(SceneParams));
static_assert(block_width(kSpriteTypes) == sizeof(SpriteParams));
static_assert(block_width(kQuadTypes) == sizeof(ShadowedQuadParams));
static_assert(block_width(kSunburstTypes) == sizeof(SunburstParams));
static_assert(block_width(kGridTypes) == sizeof(GridPassParams));
static_assert(block_width(kCameraTypes) == sizeof(CameraParams));
static_assert(block_width(kLightTypes) == sizeof(LightParams));
static_assert(block_width(kClearTypes) == sizeof(ClearParams));
static_assert(block_width(kTargetTypes) == sizeof(RenderTargetParams));
static_assert(block_width(kViewportTypes) == sizeof(ViewportParams));
static_assert(block_width(kPlaceholderTypes) == sizeof(PlaceholderGroupParams));
static_assert(block_width(kMusicGroupTypes) == sizeof(MusicGroupParams));
static_assert(block_width(kShaderVectorTypes) == sizeof(ShaderVectorParams));
static_assert(block_width(kTextureSlotTypes) == sizeof(TextureSlotParams));

template <typename T>
Effect* construct(void* memory) {
  return new (memory) T;
}

// The field count comes from the types array alone, so the streams array must have as many
// entries. Both must be passed as arrays, not pointers, for sizeof to count them.
#define QV_EFFECT(code, Class, types, streams) \
  EffectTypeInfo { code, block_width(types), sizeof(types) / 4, types, streams, construct<Class>, sizeof(Class) }
// Entries are found by code, not by position, so the gap between 10 and 43 does no harm. Each code
// may appear once, as the search stops at the first match.
constexpr EffectTypeInfo kEffectTypes[] = {
    QV_EFFECT(2, ListInstanceEffect, kListInstanceTypes, kListInstanceStreams),
    QV_EFFECT(3, SceneEffect, kSceneTypes, kSceneStreams),
    QV_EFFECT(4, CameraEffect, kCameraTypes, kCameraStreams),
    QV_EFFECT(5, LightEffect, kLightTypes, kLightStreams),
    QV_EFFECT(6, ClearEffect, kClearTypes, kClearStreams),
    QV_EFFECT(7, RenderTargetEffect, kTargetTypes, kTargetStreams),
    QV_EFFECT(8, ViewportEffect, kViewportTypes, kViewportStreams),
    QV_EFFECT(9, SpriteEffect, kSpriteTypes, kSpriteStreams),
    QV_EFFECT(10, PlaceholderGroupEffect, kPlaceholderTypes, kGroupStreams),
    QV_EFFECT(43, ShaderVectorEffect, kShaderVectorTypes, kShaderVectorStreams),
    QV_EFFECT(44, TextureSlotEffect, kTextureSlotTypes, kTextureSlotStreams),
    QV_EFFECT(45, ShadowedQuadEffect, kQuadTypes, kQuadStreams),
    QV_EFFECT(46, SunburstEffect, kSunburstTypes, kSunburstStreams),
    QV_EFFECT(47, GridPassEffect, kGridTypes, kGridStreams),
    QV_EFFECT(48, MusicGroupEffect, kMusicGroupTypes, kGroupStreams),
};
#undef QV_EFFECT

constexpr uint32_t kHeaderTypes[] = {2, 4, 4, 1, 1, 2, 2};
constexpr uint32_t kHeaderStreams[] = {211, 212, 213, 214, 215, 217, 218};
constexpr uint32_t kModulatorTypes[] = {1, 1, 4, 4, 1, 1};
constexpr uint32_t kModulatorStreams[] = {230, 231, 232, 233, 234, 235};

}  // namespace

// The order must match EffectRecord from parent to modulator_count: seven members of 4 bytes,
// filled as one run of 28 bytes starting at &e->parent.
const FieldDescriptor EFFECT_HEADER_FIELDS = {kHeaderTypes, kHeaderStreams, 7};
// Covers target_mask to target_offset of EffectModulator; the noise member behind them is set up
// separately by the loader.
const FieldDescriptor EFFECT_MODULATOR_FIELDS = {kModulatorTypes, kModulatorStreams, 6};

bool EffectTypeInfo::floats_cover(uint32_t offset, uint32_t size) const {
  // An empty range touches no field, so it passes anywhere up to and including the end of the
  // block. A track of dimension 0 arrives here this way.
  if (size == 0) return offset <= block_bytes;
  // The end is computed in 64 bits, so an offset near the top of the 32-bit range cannot wrap
  // round to a small one.
  const uint64_t first = offset, last = uint64_t{offset} + size;
  if (last > block_bytes) return false;
  uint32_t at = 0;
  for (uint32_t f = 0; f < field_count && at < last; ++f) {
    const uint32_t width = field_width(types[f]);
    // Fields that end at or before the range are skipped. For a scene, offset 4 with size 36
    // covers three vectors and passes; offset 40 with size 4 meets alpha_func, type 1, and is
    // refused.
    if (at + width > first && !is_float_field(types[f])) return false;
    at += width;
  }
  return true;
}

const EffectTypeInfo* effect_type_info(uint32_t code) {
  for (const EffectTypeInfo& info : kEffectTypes) {
    if (info.code == code) return &info;
  }
  return nullptr;
}

Effect* create_effect(uint32_t type) {
  const EffectTypeInfo* info = effect_type_info(type);
  if (!info) pack_fail(210, "unknown effect type %u", type);
  Effect* e = info->construct(pack_alloc(info->object_bytes, alignof(Effect) > 16 ? alignof(Effect) : 16, 210));
  e->type = type;
  // Must be set before the copy below, which takes its length from it.
  e->param_bytes = info->block_bytes;
  read_fields(info->types, info->streams, info->field_count, e->params);
  // Taken before any track or modulator has run. Effect::update copies it back first, so noise
  // added in one frame does not pile up in the next.
  std::memcpy(e->base_params, e->params, e->param_bytes);
  return e;
}
