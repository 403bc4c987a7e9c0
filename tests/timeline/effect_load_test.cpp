// Effects read from packs: every type's block in its stream order, tracks and
// modulators over it, and the packs that loading refuses.
#include <cmath>
#include <cstring>

#include "tests/pack/pack_test_support.h"
#include "math/noise.h"
#include "math/random.h"
#include "timeline/effect_factory.h"
#include "timeline/state_effects.h"
#include "tools/packwriter/production_source.h"

using namespace packwriter;

namespace {

// Builds packs from small production descriptions or raw writer records, loads them, and checks
// the effects that come out against the values that went in. The helpers describe single effects
// and tracks; a test combines them, then loads, updates or expects a refusal with a given message.
// Track and modulator offsets are bytes into an effect's parameter block, so the expected numbers
// follow from the field order of each type. Effects are numbered from 1 across the whole
// production, those of the lists before those of the main timeline, and a parent is given by that
// number, 0 meaning none.
constexpr uint32_t kAllTypes[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 43, 44, 45, 46, 47, 48};

// Type 27 is the one type above 16 that does not count as a reference, so numbered_block gives it
// a float value.
bool is_reference(uint32_t field_type) { return field_type >= 17 && field_type != 27; }
// Types 8 and 9 take four words and three; the others take one. The sum over a block's fields,
// times 4, must equal param_bytes.
uint32_t word_count(uint32_t field_type) { return field_type == 8 ? 4 : field_type == 9 ? 3 : 1; }

// A block of distinct values: floats 1.5, 2.5, ... and integers 100, 101, ...; references none.
std::vector<Value> numbered_block(uint32_t type, uint32_t* serial, std::vector<uint32_t>* words_out) {
  // The result is dereferenced unchecked, so the type must be one the factory knows.
  const EffectTypeInfo& info = *effect_type_info(type);
  std::vector<Value> fields;
  for (uint32_t f = 0; f < info.field_count; ++f) {
    const uint32_t t = info.types[f];
    Value v;
    for (uint32_t w = 0; w < word_count(t); ++w) {
      // The serial runs on across fields and blocks, and reference words use up a number too. No
      // float or integer value therefore comes twice, and two fields read in swapped order show
      // up. With n = 3 an integer field holds 103 and a float 4.5.
      const uint32_t n = (*serial)++;
      const uint32_t bits = is_reference(t) ? 0 : t == 1 ? 100 + n : float_bits(static_cast<float>(n) + 1.5f);
      v.words.push_back(bits);
      words_out->push_back(bits);
    }
    fields.push_back(v);
  }
  return fields;
}

// Takes the parameters in stream order, one Value per field. The default span of 0 to 1 and parent
// 0 give a top-level effect.
EffectDesc effect_of(uint32_t type, std::vector<Value> params, float start = 0, float end = 1, uint32_t parent = 0) {
  EffectDesc e;
  e.type = type;
  e.params = std::move(params);
  e.start = start;
  e.end = end;
  e.parent = parent;
  return e;
}

// The list is numbered from 1, so 1 means effect_lists[0], and 0 is no list at all. The number is
// the second field, at byte 4, behind the float for the list's time.
EffectDesc list_instance(uint32_t list, uint32_t parent = 0) {
  return effect_of(2, {real(0.0f), word(list)}, 0, 1, parent);
}
EffectDesc group() { return effect_of(10, {word(0)}); }

// A single key at time 0 holds its values at whatever time the track is sampled. The number of
// values sets how many bytes are written: offset 12 with two values covers bytes 12 to 19.
CurveDesc constant_track(uint32_t offset, std::vector<float> values) {
  CurveDesc c;
  c.dimension = static_cast<uint32_t>(values.size());
  c.target_offset = offset;
  c.keys = {{0, 3, 0, 0, 0, std::move(values)}};
  return c;
}

}  // namespace

// Blocks of all fifteen types in one list: shared streams hand out their values in load
// order, and each block holds exactly the values of its fields.
TEST_F(PackTest, EveryEffectTypeReadsItsBlockInFieldOrder) {
  ProductionDesc desc;
  std::vector<std::vector<uint32_t>> expected;
  uint32_t serial = 0;
  for (uint32_t type : kAllTypes) {
    expected.emplace_back();
    desc.main_timeline.push_back(effect_of(type, numbered_block(type, &serial, &expected.back())));
  }
  load(desc);
  // An assertion, because the loop below indexes items up to the number of types.
  ASSERT_EQ(project_->main_timeline.count, std::size(kAllTypes));
  for (size_t i = 0; i < std::size(kAllTypes); ++i) {
    const Effect* e = project_->main_timeline.items[i];
    SCOPED_TRACE(kAllTypes[i]);
    EXPECT_EQ(e->type, kAllTypes[i]);
    // The sizes must agree before the comparisons below, which read param_bytes from the expected
    // words.
    ASSERT_EQ(e->param_bytes, 4 * expected[i].size());
    EXPECT_EQ(std::memcmp(e->base_params, expected[i].data(), e->param_bytes), 0);
    // Before any update the working block equals the base block.
    EXPECT_EQ(std::memcmp(e->params, expected[i].data(), e->param_bytes), 0);
  }
  // Matching blocks alone would not show a reader that stops short or runs on in a stream; each
  // cursor standing at its stream's end does.
  for (uint32_t s = 236; s <= 281; ++s) EXPECT_EQ(g_pack_cursor[s], pack_byte(stream_end(s))) << s;
}

TEST_F(PackTest, UpdateLaysTracksThenModulatorsOverTheBaseBlock) {
  // A type 6 block is 28 bytes: four colour floats at 0 to 15, the flag index at 16, the stencil
  // value at 20 and the depth at 24.
  EffectDesc e = effect_of(6, {reals({0.1f, 0.2f, 0.3f, 0.4f}), word(2), word(9), real(0.75f)});
  CurveDesc ramp;
  ramp.dimension = 4;
  // Halfway values are linear, so at time 0.25 the ramp gives 0.25, 0.5, 0.75 and 1.
  ramp.keys = {{0, 3, 0, 0, 0, {0, 0, 0, 0}}, {1, 3, 0, 0, 0, {1, 2, 3, 4}}};
  e.tracks = {ramp, constant_track(4, {5, 6})};  // the later track covers green and blue
  // Mask bits count floats from the modulator's byte offset: 0x9 has bits 0 and 3, which from
  // offset 0 are bytes 0 and 12.
  e.modulators = {ModulatorDesc{0x9, 7, 0.5f, 2.0f, 3, 0},  // red and alpha
                  ModulatorDesc{0x1, 8, 0.5f, 2.0f, 0, 24}};  // no octaves: adds 0 to depth
  ProductionDesc desc;
  desc.main_timeline = {e};
  load(desc);
  Effect* fx = project_->main_timeline.items[0];
  ASSERT_EQ(fx->track_count, 2u);
  ASSERT_EQ(fx->modulator_count, 2u);
  EXPECT_EQ(fx->modulators[0].noise.octaves, 3u);

  // The same seed and settings as the first modulator, sampled at the time the update gets, yield
  // the amount it adds. Modulators add the absolute value.
  Noise reference;
  reference.init(7);
  reference.persistence = 0.5f;
  reference.frequency = 2.0f;
  reference.octaves = 3;
  const float v = std::fabs(reference.fbm1(0.25f));
  // With a noise value of zero the sums below would hold even if no modulator ran.
  ASSERT_GT(v, 0.0f);

  for (int twice = 0; twice < 2; ++twice) {  // nothing accumulates from one update to the next
    fx->update(0.25f, 0);
    ClearParams p;
    std::memcpy(&p, fx->params, sizeof p);
    EXPECT_EQ(p.colour.x, 0.25f + v);
    // The ramp alone would leave 0.5 here; tracks are applied in order and the later one wins.
    EXPECT_EQ(p.colour.y, 5.0f);
    EXPECT_EQ(p.colour.z, 6.0f);
    // The ramp's fourth value, 4 * 0.25 = 1, plus the same noise value that red received.
    EXPECT_EQ(p.colour.w, 1.0f + v);
    EXPECT_EQ(p.flag_index, 2u);
    EXPECT_EQ(p.stencil, 9u);
    EXPECT_EQ(p.depth, 0.75f);
  }
  // Bytes 16 to 27 are the flag index, stencil and depth, which no track covers and to which the
  // second modulator adds 0.
  EXPECT_EQ(std::memcmp(fx->base_params + 16, fx->params + 16, 12), 0);
}

// Mask bits pick how many tracks are stored, not where they go: two bits, two slots.
TEST_F(PackTest, TracksFillSlotsInMaskBitOrder) {
  // 0xA has bits 1 and 3 set, yet the curves land in slots 0 and 1. The offsets stored in the
  // curves, 8 and 12, decide that right and bottom are written.
  PackWriter w = one_viewport_effect(0xA, 2);
  write_curve(w, constant_track(8, {0.5f}));
  write_curve(w, constant_track(12, {0.25f}));
  load(w.finish());
  Effect* fx = project_->main_timeline.items[0];
  EXPECT_EQ(fx->tracks[0].target_offset, 8u);
  EXPECT_EQ(fx->tracks[1].target_offset, 12u);
  fx->update(0, 0);
  ViewportParams p;
  std::memcpy(&p, fx->params, sizeof p);
  EXPECT_EQ(p.right, 0.5f);
  EXPECT_EQ(p.bottom, 0.25f);
}

// Two rules are checked: following list instances, nested ones included, must never lead back to
// the same list, and tracks and modulators may write only to floats inside the block.
TEST_F(PackTest, ListsThatPlayThemselvesAndWritesOutsideTheFloatsAreRefused) {
  auto with_track = [](EffectDesc e, CurveDesc c) {
    e.tracks = {std::move(c)};
    return e;
  };
  auto with_modulator = [](EffectDesc e, ModulatorDesc m) {
    e.modulators = {m};
    return e;
  };
  // In this block bytes 16 to 23 are integers and 28 is the first byte past the end. A two-value
  // track at 12 starts on a float and is still refused, since its second value lands on 16.
  const EffectDesc clear = clear_effect(0, 1);
  expect_rejections({
      {"a list playing itself", [](ProductionDesc& s) { s.effect_lists = {{list_instance(1)}}; },
       "stream 270: effect list 1 plays itself through list-instance effects"},
      {"two lists playing each other",
       [](ProductionDesc& s) { s.effect_lists = {{group(), list_instance(2, 1)}, {list_instance(1)}}; },
       "plays itself through list-instance effects"},
      {"a main-timeline child hung under a list's effect",
       [](ProductionDesc& s) {
         // The list's group becomes effect 1, so the instance below, though written in the main
         // timeline, hangs inside list 1 and plays that same list.
         s.effect_lists = {{group()}};
         s.main_timeline = {list_instance(1, 1)};
       },
       "stream 270: effect list 1 plays itself"},
      {"an effect naming itself as its parent",
       [&](ProductionDesc& s) { s.main_timeline = {clear, clear_effect(0, 1, 2)}; },
       "stream 211: parent 2 names no earlier effect"},
      {"a track over a reference",
       [&](ProductionDesc& s) { s.main_timeline = {with_track(list_instance(0), constant_track(4, {1}))}; },
       "stream 223: a track writes bytes 4 to 7 of a type 2 effect, not all of them floats"},
      {"a track over an index", [&](ProductionDesc& s) { s.main_timeline = {with_track(clear, constant_track(16, {1}))}; },
       "stream 223: a track writes bytes 16 to 19 of a type 6 effect"},
      {"a track from a float into an index",
       [&](ProductionDesc& s) { s.main_timeline = {with_track(clear, constant_track(12, {1, 1}))}; },
       "stream 223: a track writes bytes 12 to 19"},
      {"a track past the block",
       [&](ProductionDesc& s) { s.main_timeline = {with_track(clear, constant_track(28, {1}))}; },
       "stream 223: a track writes bytes 28 to 31"},
      {"a modulator over an index",
       [&](ProductionDesc& s) { s.main_timeline = {with_modulator(clear, ModulatorDesc{0x10, 1, 0.5f, 2, 1, 0})}; },
       "stream 235: a modulator adds to byte 16 of a type 6 effect, which is not a float"},
      {"a modulator over a reference",
       [&](ProductionDesc& s) {
         // Mask 0x3 reaches bytes 0 and 4. The first is the list time and would be allowed; the
         // second is the list reference.
         s.main_timeline = {with_modulator(list_instance(0), ModulatorDesc{0x3, 1, 0.5f, 2, 1, 0})};
       },
       "stream 235: a modulator adds to byte 4 of a type 2 effect"},
  });
}

TEST_F(PackTest, ListsPlayingOtherListsWithoutACycleLoad) {
  ProductionDesc desc;
  // List 1 plays list 2 twice and list 3; list 2 plays list 3; the main timeline all three.
  desc.effect_lists = {{list_instance(2), list_instance(2), list_instance(3)}, {list_instance(3)}, {group()}};
  desc.main_timeline = {list_instance(1), list_instance(2), list_instance(3)};
  EffectDesc depth_track = clear_effect(0, 1);
  depth_track.tracks = {constant_track(24, {0.5f})};
  // The counterpart of the refused writes: 0xF covers exactly the four colour floats, and the
  // track at 24 covers the depth.
  depth_track.modulators = {ModulatorDesc{0xF, 1, 0.5f, 2, 1, 0}};
  desc.main_timeline.push_back(depth_track);
  load(desc);
  // Effects count once however often their list is played: 3 + 1 + 1 in the lists and 4 in the
  // main timeline.
  EXPECT_EQ(project_->effect_registry_count, 9u);
}

TEST_F(PackTest, AnEffectTakesAtMost256Children) {
  ProductionDesc desc;
  // The group is effect 1, the parent that the clear effects name.
  desc.main_timeline = {group()};
  for (int i = 0; i < 256; ++i) desc.main_timeline.push_back(clear_effect(0, 1, 1));
  load(desc);
  EXPECT_EQ(project_->main_timeline.items[0]->child_count, 256u);

  // The project of the first load has to go before the same description, now with a 257th child,
  // is loaded again.
  reset_project();
  desc.main_timeline.push_back(clear_effect(0, 1, 1));
  EXPECT_NE(rejection(desc).find("stream 211: more than 256 children of one effect"), std::string::npos);
}

// The production source describes lists, blocks, tracks and modulators; what it says
// is what loading and an update give.
TEST_F(PackTest, ProductionSourceEffectsLoadAndAnimateAsWritten) {
  const char* source = R"(
placeholders 1
list
# a sunburst whose start angle turns once a second
effect 46 0.0 4.0 : 0.0 0.0 0.0 | 1.0 1.0 1.0 | 0.0 0.0 0.5 | 6 | 1.0 0.0 0.0 1.0 | 1.0 1.0 0.0 1.0 | 0.25
track 1 2 72 : 0.0 3 0 0 0 0.0 ; 1.0 3 0 0 0 6.2831855
main
# registry index 2 (the list's sunburst is 1), the parent of the next two
effect 10 0.0 10.0 : 1
effect 2 1.0 5.0 parent 2 : 0.5 | 1
track 1 1 0 : 0.0 3 0 0 0 0.0 ; 2.0 3 0 0 0 4.0
effect 9 0.0 10.0 parent 2 : 0 | 1.0 0.5 0.25 1.0 | 1 | 1 | 0 | 0.5 | 1 | 0 | 0.1 | 0.2 | 1.0 | 1.0 | 0.0
modulator 0x3 5 0.5 2.0 2 44
)";
  load(parse_production(source, {}));
  const Project& p = *project_;
  ASSERT_EQ(p.effect_list_count, 1u);
  // Three effects are written under main, but the two with a parent are reached only through the
  // group's children.
  ASSERT_EQ(p.main_timeline.count, 1u);
  Effect* group = p.main_timeline.items[0];
  ASSERT_EQ(group->child_count, 2u);
  Effect* instance = group->children[0];
  Effect* sprite = group->children[1];

  group->update(2.0f, 0);  // the instance at local time 1, the sprite at 2
  ListInstanceParams li;
  std::memcpy(&li, instance->params, sizeof li);
  // The instance starts at 1, so its local time is 1, halfway between the keys 0 at 0 and 4 at 2.
  // The base value of 0.5 is replaced, not added to.
  EXPECT_EQ(li.list_time, 2.0f);
  EXPECT_EQ(li.list.get(), &p.effect_lists[0]);
  // One word, four colour floats, three words, a float and two words come before the position,
  // which puts x at byte 44 and y at 48.
  float sprite_x, sprite_y, base_x;
  std::memcpy(&sprite_x, sprite->params + 44, 4);
  std::memcpy(&sprite_y, sprite->params + 48, 4);
  std::memcpy(&base_x, sprite->base_params + 44, 4);
  EXPECT_EQ(base_x, 0.1f);
  // The noise added is an absolute value and may be zero, so x can equal its base but not fall
  // below it.
  EXPECT_GE(sprite_x, 0.1f);
  EXPECT_EQ(sprite_y - 0.2f, sprite_x - 0.1f) << "one noise value added to both targets";

  Effect* burst = p.effect_lists[0].items[0];
  // Updating the group does not reach effects of the list it plays, since an instance runs its
  // list while rendering. The sunburst is therefore updated directly.
  burst->update(0.5f, 0);
  float angle;
  // Nine floats, the wedge count at byte 36 and eight more floats come first, so the angle is at
  // 36 + 4 + 32 = 72.
  std::memcpy(&angle, burst->params + 72, 4);
  EXPECT_EQ(angle, 0.5f * 6.2831855f);
  int32_t wedges;
  std::memcpy(&wedges, burst->params + 36, 4);
  EXPECT_EQ(wedges, 6);
}

// Track headers are read before their keys: the keys they claim together must be there.
TEST_F(PackTest, TracksClaimingMoreKeysTogetherThanThePackHoldsAreRefused) {
  PackWriter w = one_viewport_effect(0x3, 2);
  for (int track = 0; track < 2; ++track) {
    const Value curve[] = {word(1), word(10), word(0), word(1), word(0)};  // ten keys each
    w.record(CURVE_HEADER_FIELDS, curve);
  }
  // Five key times, and the viewport's four and the project header's nine words in the
  // streams after them: room for 18.
  for (int key = 0; key < 5; ++key) w.put_u32(225, float_bits(static_cast<float>(key)));
  // Either track's ten keys would fit in the 18 words left; only the sum of 20 does not. A check
  // of each track alone would let this pack through.
  const std::string message = rejection(w.finish());
  EXPECT_NE(message.find("stream 219: the tracks of an effect claim 20 keys, more than the pack holds"),
            std::string::npos)
      << message;
}
