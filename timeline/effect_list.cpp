/*
 * Loads a timeline's effects from the pack and plays them. load_effect makes one effect, enters it
 * in the project's registry, attaches it to this list or to an earlier effect, then reads its
 * tracks and modulators. Counts and write ranges are checked here because Effect::update uses them
 * as they stand. run updates the list's active effects before it renders the first of them.
 */
#include "timeline/effect_list.h"

#include <bit>

#include "pack/data_pack.h"
#include "pack/field_readers.h"
#include "pack/pack_alloc.h"
#include "pack/pack_error.h"
#include "timeline/effect.h"
#include "timeline/effect_factory.h"
#include "timeline/effect_tables.h"

void EffectList::load() {
  count = 0;
  uint32_t n;
  read_u32(209, &n);
  // Effects with a parent hang under it and do not enter items, so count can end up below n.
  for (uint32_t i = 0; i < n; ++i) load_effect();
}

Effect* EffectList::load_effect() {
  const EffectTables registry = g_effect_tables.get();
  uint32_t type;
  read_u16(210, &type);
  Effect* e = create_effect(type);
  // The lookup cannot give nullptr here: create_effect has already ended the load for an unknown
  // code.
  const EffectTypeInfo& info = *effect_type_info(type);
  if (*registry.effect_registry_count >= EFFECT_REGISTRY_CAPACITY) {
    pack_fail(210, "more than %u effects", EFFECT_REGISTRY_CAPACITY);
  }
  // Registered before its parent is checked, so the registry count already includes this effect,
  // and the test below also refuses an effect that names itself.
  registry.effect_registry[(*registry.effect_registry_count)++] = e;
  read_fields(EFFECT_HEADER_FIELDS, &e->parent);

  if (e->parent == 0) {
    if (count >= EFFECT_LIST_CAPACITY) {
      pack_fail(211, "more than %u top-level effects in one list", EFFECT_LIST_CAPACITY);
    }
    items[count++] = e;
  } else {
    // The parent must be loaded already, so its index lies below this effect's own.
    if (e->parent >= *registry.effect_registry_count) {
      pack_fail(211, "parent %u names no earlier effect", e->parent);
    }
    // Indices are 1-based: with three effects registered, the third may name 1 or 2, found in
    // entries 0 and 1. The registry spans lists, so the parent may belong to an earlier one.
    Effect* parent = registry.effect_registry[e->parent - 1];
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

  // The tracks' keys share one block: a frame evaluates every track of an effect in turn.
  // Tracks and modulators write floats: a reference, an index or a byte past the block
  // must stay as loaded.
  e->tracks = static_cast<Curve*>(pack_alloc(uint64_t{e->track_count} * sizeof(Curve), alignof(Curve), 217));
  // Two passes: the first reads every header and adds up the key sizes, the second hands out parts
  // of the block, whose size is known only after the last header.
  uint64_t key_bytes = 0, keys_claimed = 0;
  for (uint32_t k = 0; k < e->track_count; ++k) {
    Curve* track = &e->tracks[k];
    read_curve_header(track);
    // Every key takes 4 bytes of stream 225, also those of the headers read before.
    keys_claimed += track->key_count;
    // Tested as a running 64-bit sum ahead of the allocation, so an oversized key count ends the
    // load before it can size the block.
    if (keys_claimed > static_cast<uint64_t>(g_pack_end - g_pack_cursor[225]) / 4) {
      pack_fail(219, "the tracks of an effect claim %llu keys, more than the pack holds",
                static_cast<unsigned long long>(keys_claimed));
    }
    const uint64_t bytes = 4ull * track->dimension;
    if (track->target_offset + bytes > EFFECT_PARAM_CAPACITY) {
      pack_fail(223, "a track writes past the %u-byte parameter block", EFFECT_PARAM_CAPACITY);
    }
    // The narrowing cast loses nothing, as the check above has bounded bytes by the block
    // capacity.
    if (!info.floats_cover(track->target_offset, static_cast<uint32_t>(bytes))) {
      pack_fail(223, "a track writes bytes %u to %llu of a type %u effect, not all of them floats",
                track->target_offset, static_cast<unsigned long long>(track->target_offset + bytes - 1),
                type);
    }
    key_bytes += Curve::key_block_bytes(track->key_count, track->dimension);
  }
  uint8_t* keys = static_cast<uint8_t*>(pack_alloc(key_bytes, 16, 219));
  for (uint32_t k = 0; k < e->track_count; ++k) {
    Curve* track = &e->tracks[k];
    track->place_keys(keys);
    // The step must equal what the first pass added for this track, or the tracks' keys would
    // overlap or run past the block.
    keys += Curve::key_block_bytes(track->key_count, track->dimension);
    read_curve_keys(track);
  }
  e->modulators = static_cast<EffectModulator*>(
      pack_alloc(uint64_t{e->modulator_count} * sizeof(EffectModulator), 16, 218));
  for (uint32_t k = 0; k < e->modulator_count; ++k) {
    EffectModulator* m = &e->modulators[k];
    read_fields(EFFECT_MODULATOR_FIELDS, m);
    // The highest set bit decides the extent: mask 0x5 spans three floats, 12 bytes, although bit
    // 1 is clear. A zero mask writes nothing, so its offset is not checked.
    if (m->target_mask != 0 &&
        uint64_t{m->target_offset} + 4ull * (32 - std::countl_zero(m->target_mask)) >
            EFFECT_PARAM_CAPACITY) {
      pack_fail(235, "a modulator writes past the %u-byte parameter block", EFFECT_PARAM_CAPACITY);
    }
    // Each selected float is tested by itself, so a mask may step over an index or reference that
    // lies between two floats.
    for (uint32_t mask = m->target_mask; mask; mask &= mask - 1) {
      const uint32_t at = m->target_offset + 4u * static_cast<uint32_t>(std::countr_zero(mask));
      if (!info.floats_cover(at, 4)) {
        pack_fail(235, "a modulator adds to byte %u of a type %u effect, which is not a float", at, type);
      }
    }
    // Noise::init reseeds the shared generator, as each modulator's noise set-up does.
    Noise noise;
    noise.init(m->seed);
    // Keeps the one-dimensional half of the noise. The three settings are stored afterwards
    // because this assignment replaces the whole member.
    m->noise = noise;
    m->noise.persistence = m->persistence;
    m->noise.frequency = m->frequency_factor;
    m->noise.octaves = m->octaves;
  }
  return e;
}

void EffectList::run(RenderContext* ctx, float t, float dt) {
  for (uint32_t i = 0; i < count; ++i) {
    Effect* e = items[i];
    // An effect from 2 to 5 plays at 2 but not at 5; at t = 3.5 its local time is 1.5.
    if (e->active_at(t)) e->update(t - e->start, dt);
  }
  for (uint32_t i = 0; i < count; ++i) {
    Effect* e = items[i];
    if (!e->active_at(t)) continue;
    const float local = t - e->start;
    e->render(ctx, local, dt);
    // Following its own render at once, this lets an effect undo its state, such as a viewport,
    // before the next item in the list draws.
    e->post_render(ctx, local, dt);
  }
}
