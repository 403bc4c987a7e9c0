/*
 * Checks the field readers one type at a time and then together through read_fields. A test puts
 * values into a PackWriter; index() finishes the pack, keeps its bytes in the fixture and points
 * g_pack_cursor at each stream's start. A reader takes its bytes at the cursor of its stream and
 * moves that cursor, so repeated reads of a stream follow the order of writing. The width a reader
 * returns is checked apart from the bytes it consumes, and references resolve against the active
 * project.
 */
#include <bit>
#include <cstring>

#include "lightbake/environment.h"
#include "pack/field_readers.h"
#include "pack_test_support.h"
#include "render/material.h"
#include "render/render_target.h"
#include "render/surface.h"
#include "timeline/curve.h"

using namespace packwriter;

namespace {

// Words of `out` as written by one reader.
std::vector<uint32_t> words_of(const uint8_t* out, uint32_t bytes) {
  // The byte count has to be a multiple of 4: the vector holds bytes / 4 words, while the copy
  // takes all the bytes.
  std::vector<uint32_t> w(bytes / 4);
  std::memcpy(w.data(), out, bytes);
  return w;
}

}  // namespace

TEST_F(PackTest, ReadFromAnEmptyStreamSpillsIntoTheNextWhichStillStartsAtItsBeginning) {
  PackWriter w;
  w.put_u32(11, 6);
  // Stream 10 gets no bytes, so its cursor starts at the same address as that of stream 11 and
  // both reads give 6. Each read moves just its own cursor, so the first does not use up stream
  // 11's value.
  index(w);
  uint32_t from_empty = 0, from_own = 0;
  read_u32(10, &from_empty);
  read_u32(11, &from_own);
  EXPECT_EQ(from_empty, 6u);
  EXPECT_EQ(from_own, 6u);
  // An empty stream starts where the next one does.
  EXPECT_EQ(g_pack_cursor[9], g_pack_cursor[11] - 4);
}

TEST_F(PackTest, ReadPositionsFollowTheSizeTable) {
  PackWriter w;
  w.put_u8(0, 1);
  w.put_u16(2, 2);
  // Streams follow each other without padding: 1 byte in stream 0 and 2 in stream 2 put this
  // 4-byte value at the odd offset 3 behind the table.
  w.put_u32(297, 3);
  index(w);
  EXPECT_EQ(g_pack_cursor[0], pack_byte(PACK_SIZE_TABLE_BYTES));
  EXPECT_EQ(g_pack_cursor[1], pack_byte(PACK_SIZE_TABLE_BYTES + 1));
  EXPECT_EQ(g_pack_cursor[3], pack_byte(PACK_SIZE_TABLE_BYTES + 3));
  EXPECT_EQ(g_pack_cursor[297], pack_byte(PACK_SIZE_TABLE_BYTES + 3));
  EXPECT_EQ(g_pack_end, pack_byte(bytes_.size()));
}

TEST_F(PackTest, Unorm8MapsBytesToFractionsOf255) {
  PackWriter w;
  for (uint32_t b : {0u, 128u, 255u}) w.put_u8(5, b);
  index(w);
  float v[3];
  // The result is the width of the float written, 4, though a single byte is consumed. 128 gives
  // 128 / 255 = 0.50196081.
  for (float& f : v) EXPECT_EQ(read_unorm8(5, &f), 4u);
  EXPECT_EQ(v[0], 0.0f);
  EXPECT_EQ(v[1], 0.50196081f);
  EXPECT_EQ(std::bit_cast<uint32_t>(v[2]), std::bit_cast<uint32_t>(1.0f));
}

TEST_F(PackTest, StringsPointIntoThePackAndAdvancePastTheirNul) {
  PackWriter w;
  w.field(13, 173, text("ab"));
  w.field(13, 173, text("cd"));
  index(w);
  const uint8_t* start = g_pack_cursor[173];
  Ref<const char> first, second;
  // 4 is the width of the stored reference, not of the string; the cursor moves by 3, for two
  // letters and the NUL.
  EXPECT_EQ(read_cstring(173, &first), 4u);
  EXPECT_EQ(g_pack_cursor[173], start + 3);
  read_cstring(173, &second);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(first.get()), start);
  EXPECT_EQ(second.get(), first.get() + 3);
  EXPECT_STREQ(second.get(), "cd");
}

TEST_F(PackTest, PointListsWriteTheirCountThenThePoints) {
  PackWriter w;
  w.field(18, 27, points({}));
  w.field(18, 27, points({{1, 2, 3}, {4, 5, 6}}));
  index(w);
  uint8_t out[64];
  std::memset(out, 0xAA, sizeof out);
  EXPECT_EQ(read_point_list(27, out), 4u);
  EXPECT_EQ(words_of(out, 4)[0], 0u);
  EXPECT_EQ(consumed(27), 1u);
  // Two points write 4 + 2 * 12 = 28 bytes. They take 1 + 24 bytes from the stream, so with the
  // empty list's single byte the total consumed is 26.
  EXPECT_EQ(read_point_list(27, out), 28u);
  EXPECT_EQ(consumed(27), 26u);
  std::vector<uint32_t> got = words_of(out, 28);
  EXPECT_EQ(got[0], 2u);
  EXPECT_EQ(std::bit_cast<float>(got[1]), 1.0f);
  EXPECT_EQ(std::bit_cast<float>(got[6]), 6.0f);
}

TEST_F(PackTest, BlobsCopyTheirBytesAndAnEmptyBlobCopiesNothing) {
  PackWriter w;
  w.field(26, 201, blob({}));
  w.field(26, 201, blob({7, 8, 9}));
  index(w);
  uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  // The 4 is the room in out, while the result is the blob's own length. The copy stops there, so
  // out[3] keeps its 0xEE.
  EXPECT_EQ(read_blob(201, out, 4), 0u);
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_EQ(read_blob(201, out, 4), 3u);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[2], 9);
  EXPECT_EQ(out[3], 0xEE);
}

// Every value-carrying type, written by the pack writer and read back through
// read_fields: the words the reader leaves, the bytes it reports and consumes.
TEST_F(PackTest, EveryValueTypeRoundTripsAndWidensWithClearedUpperBytes) {
  // The expected words are what is left in memory, and consumes is what is taken from the stream.
  // They differ for packed types: type 10 reads three 3-byte integers, 9 bytes, and writes three
  // words, 12 bytes.
  struct Case {
    uint32_t type;
    Value value;
    std::vector<uint32_t> expect;
    uint32_t consumes;
  };
  const float one = 1.0f;
  const std::vector<Case> cases = {
      {0, word(0xDEADBEEF), {0xDEADBEEF}, 4},
      {1, word(42), {42}, 4},
      {2, word(0xFFFF), {0xFFFF}, 2},
      {3, word(0xFE), {0xFE}, 1},
      {4, real(-2.5f), {std::bit_cast<uint32_t>(-2.5f)}, 4},
      {5, word(0xABCDEF), {0xABCDEF}, 3},
      {6, word(0x8001), {0x8001}, 2},
      {7, word(255), {std::bit_cast<uint32_t>(one)}, 1},
      {8, words({1, 2, 3, 4}), {1, 2, 3, 4}, 16},
      {9, reals({1, 2, 3}), {std::bit_cast<uint32_t>(1.0f), std::bit_cast<uint32_t>(2.0f), std::bit_cast<uint32_t>(3.0f)}, 12},
      {10, words({0xFFFFFF, 1, 0x800000}), {0xFFFFFF, 1, 0x800000}, 9},
      {11, words({0xFFFF, 2, 0x8000}), {0xFFFF, 2, 0x8000}, 6},
      {12, words({5, 6, 7, 8}), {5, 6, 7, 8}, 16},
      {15, none(), {0}, 0},
  };
  PackWriter w;
  for (const Case& c : cases) w.field(c.type, 30 + c.type, c.value);
  index(w);
  for (const Case& c : cases) {
    SCOPED_TRACE("field type " + std::to_string(c.type));
    uint8_t out[32];
    std::memset(out, 0xFF, sizeof out);  // widening must clear what was there
    uint32_t type = c.type, stream = 30 + c.type;
    read_fields(&type, &stream, 1, out);
    EXPECT_EQ(words_of(out, 4 * static_cast<uint32_t>(c.expect.size())), c.expect);
    EXPECT_EQ(out[4 * c.expect.size()], 0xFF) << "wrote past its value";
    EXPECT_EQ(consumed(stream), c.consumes);
  }
}

TEST_F(PackTest, ReadFieldsPlacesEachFieldBehindThePreviousByReportedWidth) {
  static const uint32_t types[] = {3, 18, 9, 15, 1};
  static const uint32_t streams[] = {40, 41, 42, 43, 44};
  PackWriter w;
  const Value values[] = {word(9), points({{1, 1, 1}}), reals({4, 5, 6}), none(), word(77)};
  w.record(FieldDescriptor{types, streams, 5}, values);
  index(w);
  uint32_t out[16] = {};
  read_fields(types, streams, 5, out);
  // The fields take 1, 4, 3, 1 and 1 words. The point list fills out[1] to out[4] with its count
  // and three floats, so the vector starts at out[5], the valueless field clears out[8] and the
  // last value lands in out[9].
  EXPECT_EQ(out[0], 9u);
  EXPECT_EQ(out[1], 1u);
  EXPECT_EQ(std::bit_cast<float>(out[5]), 4.0f);
  EXPECT_EQ(out[8], 0u);
  EXPECT_EQ(out[9], 77u);
  uint32_t untouched = 0x12345678;
  read_fields(types, streams, 0, &untouched);
  EXPECT_EQ(untouched, 0x12345678u);
}

// References into the project's arrays: 1-based ones with 0 for none, 0-based ones whose
// 0 names the first record; both consume 4 bytes.
TEST_F(PackTest, ReferencesResolveToRecordsOfTheActiveProject) {
  Material materials[3];
  Environment environments[2];
  RenderTarget targets[2];
  project_->materials = materials;
  project_->material_count = 3;
  project_->environments = environments;
  project_->environment_count = 2;
  project_->render_targets = targets;
  project_->render_target_count = 2;
  RenderTexture texture;
  // Texture references count from 1, so 5 names entry 4, the one filled here, and 6 names the
  // empty entry 5.
  project_->texture_table[4] = &texture;

  PackWriter w;
  for (uint32_t n : {0u, 1u, 3u}) w.field(21, 94, word(n));
  for (uint32_t n : {0u, 1u}) w.field(23, 87, word(n));
  w.field(29, 271, word(2));
  for (uint32_t n : {0u, 5u, 6u}) w.field(20, 91, word(n));
  index(w);

  Ref<Material> m[3];
  for (Ref<Material>& r : m) EXPECT_EQ(read_material_ref(94, &r), 4u);
  EXPECT_FALSE(m[0]);
  EXPECT_EQ(m[1].get(), &materials[0]);
  EXPECT_EQ(m[2].get(), &materials[2]);
  EXPECT_EQ(consumed(94), 12u);

  Ref<Environment> e[2];
  for (Ref<Environment>& r : e) read_environment_ref(87, &r);
  EXPECT_EQ(e[0].get(), &environments[0]);
  EXPECT_EQ(e[1].get(), &environments[1]);

  Ref<RenderTarget> t;
  read_render_target_ref(271, &t);
  EXPECT_EQ(t.get(), &targets[1]);

  Ref<TextureBase> tex[3];
  for (Ref<TextureBase>& r : tex) read_texture_ref(91, &r);
  EXPECT_FALSE(tex[0]);
  EXPECT_EQ(tex[1].get(), &texture);
  EXPECT_FALSE(tex[2]) << "an entry not filled yet is none";
}

TEST_F(PackTest, CurvesReadHeaderThenKeysFromTheirElevenStreams) {
  CurveDesc desc;
  desc.dimension = 2;
  desc.unused = 99;
  desc.after_end_mode = 4;
  desc.target_offset = 16;
  desc.keys = {{0.0f, 0, 0.1f, 0.2f, 0.3f, {1, 2}}, {1.5f, 3, 0, 0, 0, {3, 4}}};
  PackWriter w;
  write_curve(w, desc);
  write_curve(w, CurveDesc{1, 0, 0, 8, {}});
  index(w);

  auto curve = std::make_unique<Curve>();
  // The result is 0 although the curve is filled in, and the stream argument 7 does not choose the
  // source: the data comes from streams 219 to 229.
  EXPECT_EQ(read_curve(7, curve.get()), 0u);
  EXPECT_EQ(curve->dimension, 2u);
  EXPECT_EQ(curve->key_count, 2u);
  EXPECT_EQ(curve->unused, 99u);
  EXPECT_EQ(curve->after_end_mode, 4u);
  EXPECT_EQ(curve->target_offset, 16u);
  const CurveKey& k0 = curve->keys[0];
  const CurveKey& k1 = curve->keys[1];
  EXPECT_EQ(k0.tension, 0.1f);
  EXPECT_EQ(k0.bias, 0.3f);
  EXPECT_EQ(curve->key_value_row(0)[1], 2.0f);
  EXPECT_EQ(k1.time, 1.5f);
  EXPECT_EQ(k1.type, 3u);
  EXPECT_EQ(curve->key_value_row(1)[0], 3.0f);

  // The next curve continues in the same streams.
  auto second = std::make_unique<Curve>();
  read_curve(second.get());
  EXPECT_EQ(second->key_count, 0u);
  EXPECT_EQ(second->keys, nullptr);
  EXPECT_EQ(second->target_offset, 8u);
  // Two curves together must use up all eleven streams exactly, so each cursor ends where the
  // following stream starts. A byte too few or too many would shift whatever curve is read next.
  for (uint32_t s = 219; s <= 229; ++s) EXPECT_EQ(g_pack_cursor[s], pack_byte(stream_offset(s + 1))) << s;
}
