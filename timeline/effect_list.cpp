/*
 * Loads effects from the pack and links them into trees. EffectList::load reads a total and calls
 * load_effect that many times; each call creates the effect with its parameters, registers it in
 * the active project, reads its header, links it to a parent or to this list, and then reads its
 * tracks and modulators. g_active_project must be set beforehand. The registry is not reset here,
 * so parent numbers keep counting across lists loaded into the same project. Limits and counts are
 * checked before they are used to index or write.
 */
#include "timeline/effect_list.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "pack/field_readers.h"
#include "pack/pack_alloc.h"
#include "pack/pack_error.h"
#include "pack/project.h"
#include "timeline/effect.h"

// The header is read from parent on, a modulator's six pack fields from its start.
static_assert(offsetof(Effect, modulator_count) - offsetof(Effect, parent) == 24);
static_assert(offsetof(EffectModulator, target_offset) == 20);

namespace {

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
// kGroupStreams serves codes 10 and 48, whose single fields differ only in type, 30 against 31.
constexpr uint32_t kPlaceholderTypes[] = {30}, kGroupStreams[] = {260};
constexpr uint32_t kShaderVectorTypes[] = {1, 8}, kShaderVectorStreams[] = {280, 281};
constexpr uint32_t kTextureSlotTypes[] = {1, 20}, kTextureSlotStreams[] = {278, 279};
constexpr uint32_t kQuadTypes[] = {20, 1, 4, 4, 4, 9, 9, 9};
constexpr uint32_t kQuadStreams[] = {236, 246, 246, 246, 246, 245, 247, 246};
constexpr uint32_t kSunburstTypes[] = {9, 9, 9, 1, 8, 8, 4};
constexpr uint32_t kSunburstStreams[] = {245, 247, 246, 246, 246, 246, 246};
constexpr uint32_t kGridTypes[] = {1, 21, 20}, kGridStreams[] = {246, 246, 246};
constexpr uint32_t kMusicGroupTypes[] = {31};

// The byte size is written by hand and must equal the space its fields fill. For code 4, two
// fields of type 9 and two of type 4 make 12 + 12 + 4 + 4 = 32. The field count is taken from the
// type array, so the stream array must be as long.
#define QV_EFFECT(code, bytes, types, streams) \
  EffectTypeInfo { code, bytes, sizeof(types) / 4, types, streams }
constexpr EffectTypeInfo kEffectTypes[] = {
    QV_EFFECT(2, 8, kListInstanceTypes, kListInstanceStreams),
    QV_EFFECT(3, 52, kSceneTypes, kSceneStreams),
    QV_EFFECT(4, 32, kCameraTypes, kCameraStreams),
    QV_EFFECT(5, 52, kLightTypes, kLightStreams),
    QV_EFFECT(6, 28, kClearTypes, kClearStreams),
    QV_EFFECT(7, 12, kTargetTypes, kTargetStreams),
    QV_EFFECT(8, 16, kViewportTypes, kViewportStreams),
    QV_EFFECT(9, 64, kSpriteTypes, kSpriteStreams),
    QV_EFFECT(10, 4, kPlaceholderTypes, kGroupStreams),
    QV_EFFECT(43, 20, kShaderVectorTypes, kShaderVectorStreams),
    QV_EFFECT(44, 8, kTextureSlotTypes, kTextureSlotStreams),
    QV_EFFECT(45, 56, kQuadTypes, kQuadStreams),
    QV_EFFECT(46, 76, kSunburstTypes, kSunburstStreams),
    QV_EFFECT(47, 12, kGridTypes, kGridStreams),
    QV_EFFECT(48, 4, kMusicGroupTypes, kGroupStreams),
};
#undef QV_EFFECT

constexpr uint32_t kHeaderTypes[] = {2, 4, 4, 1, 1, 2, 2};
constexpr uint32_t kHeaderStreams[] = {211, 212, 213, 214, 215, 217, 218};
constexpr uint32_t kModulatorTypes[] = {1, 1, 4, 4, 1, 1};
constexpr uint32_t kModulatorStreams[] = {230, 231, 232, 233, 234, 235};

}  // namespace

const FieldDescriptor EFFECT_HEADER_FIELDS = {kHeaderTypes, kHeaderStreams, 7};
const FieldDescriptor EFFECT_MODULATOR_FIELDS = {kModulatorTypes, kModulatorStreams, 6};

// The codes jump from 10 to 43, so the table is searched rather than indexed. The result points
// into a constant table and stays valid for the whole run.
const EffectTypeInfo* effect_type_info(uint32_t code) {
  for (const EffectTypeInfo& info : kEffectTypes) {
    if (info.code == code) return &info;
  }
  return nullptr;
}

// Reads the parameter block only; the header, tracks and modulators are left to load_effect. In
// the pack, an effect's parameters therefore come before its header. The code after the type check
// relies on pack_fail not returning.
Effect* create_effect(uint32_t type) {
  const EffectTypeInfo* info = effect_type_info(type);
  if (!info) pack_fail(210, "unknown effect type %u", type);
  Effect* e = static_cast<Effect*>(pack_alloc(sizeof(Effect), 16, 210));
  e->type = type;
  e->param_bytes = info->block_bytes;
  read_fields(info->types, info->streams, info->field_count, e->params);
  // Keeps a second copy of the parameters as loaded, limited to the bytes this type uses, since
  // tracks write their results into a parameter block.
  std::memcpy(e->base_params, e->params, e->param_bytes);
  return e;
}

// The total includes children, so count can end up lower: three effects of which one has a parent
// leave two items in the list.
void EffectList::load() {
  count = 0;
  uint32_t n;
  read_u32(209, &n);
  for (uint32_t i = 0; i < n; ++i) load_effect();
}

Effect* EffectList::load_effect() {
  Project* project = g_active_project;
  uint32_t type;
  read_u16(210, &type);
  Effect* e = create_effect(type);
  if (project->effect_registry_count >= EFFECT_REGISTRY_CAPACITY) {
    pack_fail(210, "more than %u effects", EFFECT_REGISTRY_CAPACITY);
  }
  // The effect is registered before its parent is checked, so the count already includes it. For
  // the third effect the count is 3: parents 1 and 2 pass, while 3, the effect itself, is refused.
  // This rules out cycles.
  project->effect_registry[project->effect_registry_count++] = e;
  read_fields(EFFECT_HEADER_FIELDS, &e->parent);

  if (e->parent == 0) {
    if (count >= EFFECT_LIST_CAPACITY) {
      pack_fail(211, "more than %u top-level effects in one list", EFFECT_LIST_CAPACITY);
    }
    items[count++] = e;
  } else {
    // The parent must be loaded already, so its index lies below this effect's own.
    if (e->parent >= project->effect_registry_count) {
      pack_fail(211, "parent %u names no earlier effect", e->parent);
    }
    // Parent numbers start at 1 because 0 marks a top-level effect, so number 1 is registry entry
    // 0.
    Effect* parent = project->effect_registry[e->parent - 1];
    if (parent->child_count >= EFFECT_CHILD_CAPACITY) {
      pack_fail(211, "more than %u children of one effect", EFFECT_CHILD_CAPACITY);
    }
    parent->children[parent->child_count++] = e;
  }

  // Update walks track_count tracks and modulator_count modulators: both must be the
  // ones loaded.
  if (e->track_count != static_cast<uint32_t>(std::popcount(e->track_mask))) {
    pack_fail(217, "track count %u differs from the %d tracks of its mask", e->track_count,
              std::popcount(e->track_mask));
  }
  if (e->modulator_count != static_cast<uint32_t>(std::popcount(e->modulator_mask))) {
    pack_fail(218, "modulator count %u differs from the %d modulators of its mask",
              e->modulator_count, std::popcount(e->modulator_mask));
  }
  // The mask has 32 bits, so the matching count cannot exceed the 32 slots of tracks. Slots are
  // filled without gaps: a mask of binary 1010 loads two tracks into slots 0 and 1.
  for (uint32_t k = 0; k < e->track_count; ++k) {
    Curve* track = &e->tracks[k];
    read_curve(track);
    // The sum is made in 64 bits so that a huge offset cannot wrap round to a small one. Offset
    // 8188 with dimension 1 ends at 8192 and passes; dimension 2 ends at 8196 and fails. The bound
    // is the capacity of the block, not the param_bytes of this type.
    if (uint64_t{track->target_offset} + 4ull * track->dimension > EFFECT_PARAM_CAPACITY) {
      pack_fail(223, "a track writes past the %u-byte parameter block", EFFECT_PARAM_CAPACITY);
    }
  }
  for (uint32_t k = 0; k < e->modulator_count; ++k) {
    EffectModulator* m = &e->modulators[k];
    read_fields(EFFECT_MODULATOR_FIELDS, m);
    // The highest set bit decides how far the modulator reaches: mask binary 101 has 29 leading
    // zeros, so it spans 3 words, or 12 bytes, from the offset. An empty mask selects no word, so
    // its offset is not checked.
    if (m->target_mask != 0 &&
        uint64_t{m->target_offset} + 4ull * (32 - std::countl_zero(m->target_mask)) >
            EFFECT_PARAM_CAPACITY) {
      pack_fail(235, "a modulator writes past the %u-byte parameter block", EFFECT_PARAM_CAPACITY);
    }
    // The assignments follow init so that the values from the pack stand whatever init puts in
    // those members.
    m->noise.init(m->seed);
    m->noise.persistence = m->persistence;
    m->noise.frequency = m->frequency_factor;
    m->noise.octaves = m->octaves;
  }
  return e;
}
