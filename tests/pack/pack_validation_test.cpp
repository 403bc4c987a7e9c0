/*
 * Feeds damaged packs to the loader and to single readers and checks that each is refused with the
 * expected fault. Most cases start from a valid production description, break one thing in it and
 * write it out; the others build or patch the bytes directly. In the fixture a rejection becomes a
 * PackRejected exception, whose text rejection() returns for comparison. A refused load stops
 * partway, so the project is reset before the next one. The last test runs without the fixture, to
 * see the process exit.
 */
#include <cstring>
#include <functional>

#include "pack/field_readers.h"
#include "pack_test_support.h"
#include "render/material.h"
#include "timeline/effect_factory.h"

#include <platform/testing.h>

using namespace packwriter;

namespace {

// Offset of a stream's first byte behind the size table.
size_t stream_start_of(const std::vector<uint8_t>& pack, uint32_t stream) {
  size_t at = 0;
  for (uint32_t i = 0; i < stream; ++i) at += reinterpret_cast<const uint32_t*>(pack.data())[i];
  return at;
}

std::vector<uint8_t> with_size(std::vector<uint8_t> pack, uint32_t stream, uint32_t size) {
  // Only the table entry changes and the data stays as it was, so the claimed size no longer
  // agrees with the bytes present.
  std::memcpy(pack.data() + 4 * stream, &size, 4);
  return pack;
}

}  // namespace

// A malformed pack ends the load with a message naming the stream and the fault.
TEST_F(PackTest, MalformedPacksAreRejectedWithTheirStreamAndFault) {
  struct Case {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
    const char* message;
  };
  // Turns an edit of a default production into a function that builds the pack when its case runs.
  // The edit is captured by copy because the returned lambda outlives this call.
  auto desc_pack = [](std::function<void(ProductionDesc&)> edit) {
    return [edit] {
      ProductionDesc s;
      edit(s);
      return write_production(s);
    };
  };
  const std::vector<Case> cases = {
      {"size table cut short", [] { return std::vector<uint8_t>(1000, 0); },
       "size table needs 1192 bytes but the pack holds 1000"},
      {"stream size past the pack",
       [] { return with_size(write_production(ProductionDesc{}), 150, 1u << 30); },
       "stream 150: its size of 1073741824 bytes reaches past the pack"},
      {"read past the end of the pack",
       [] { return std::vector<uint8_t>(PACK_SIZE_TABLE_BYTES, 0); },  // every stream empty
       "stream 289: a read of 4 bytes passes the end of the pack"},
      {"texture table overflow",
       desc_pack([](ProductionDesc& s) {
         s.stored_textures.assign(4097, StoredTextureDesc{0, 0, 4, {}});
       }),
       "stream 296: 0 render targets, 0 generated and 4097 stored textures exceed the 4096-entry texture table"},
      {"placeholder count past its capacity",
       desc_pack([](ProductionDesc& s) { s.placeholders = 14900000; }),
       "stream 293: 14900000 placeholders exceed the 4096 a production may hold"},
      {"shader blob over 16384 bytes",
       desc_pack([](ProductionDesc& s) { s.vertex_shaders = {std::vector<uint8_t>(16388, 0)}; }),
       "stream 201: a blob of 16388 bytes exceeds its 16384-byte buffer"},
      {"shader blob without an end token",
       desc_pack([](ProductionDesc& s) { s.pixel_shaders = {{0x01, 0x01, 0xFF, 0xFF, 0, 0, 0, 0}}; }),
       "stream 201: a shader blob of 8 bytes does not end with an end token"},
      {"material source index past the context's sources",
       desc_pack([](ProductionDesc& s) {
         // Sources are numbered from 0, so 22 is the first value outside the 22 sources. The
         // message counts materials from 1.
         s.materials = {plain_material()};
         s.materials[0].header[12] = word(22);
       }),
       "stream 200: material 1: texture source 22 outside the 22 sources"},
      {"material reference outside the array",
       desc_pack([](ProductionDesc& s) {
         // Material references count from 1, with 0 for none, so with a single material 2 is the
         // first value out of range.
         s.materials = {plain_material()};
         s.surfaces = {{word(0), word(0), word(0), word(2), word(0)}};
       }),
       "stream 94: material reference 2 outside the 1 materials"},
      {"vertex shader reference without shaders",
       desc_pack([](ProductionDesc& s) {
         s.materials = {plain_material()};
         s.materials[0].header[0] = word(1);
       }),
       "stream 175: vertex shader reference 1 outside the 0 vertex shaders"},
      {"texture reference outside the table",
       desc_pack([](ProductionDesc& s) { s.surfaces = {{word(4097), word(0), word(0), word(0), word(0)}}; }),
       "stream 91: texture reference 4097 outside the 4096-entry texture table"},
      {"built-in material index past 31",
       desc_pack([](ProductionDesc& s) { s.surfaces = {{word(0), word(0), word(0), word(0), word(32)}}; }),
       "stream 95: surface 1: built-in material 32 outside the 32 built-in materials"},
      {"material list beyond 128 entries",
       desc_pack([](ProductionDesc& s) {
         s.materials = {plain_material()};
         s.materials[0].lists[MATERIAL_RENDER_STATES].assign(129, {word(7), word(1)});
       }),
       "stream 177: material 1: a list of 129 entries exceeds its 128"},
      {"music longer than its buffer",
       desc_pack([](ProductionDesc& s) { s.music = {{10, std::vector<uint8_t>(11, 1)}}; }),
       "stream 288: a blob of 11 bytes exceeds its 10-byte buffer"},
      {"parent naming no earlier effect",
       desc_pack([](ProductionDesc& s) { s.main_timeline = {clear_effect(0, 1, 1)}; }),
       "stream 211: parent 1 names no earlier effect"},
      {"curve with more than 128 channels",
       desc_pack([](ProductionDesc& s) {
         s.main_timeline = {clear_effect(0, 1)};
         s.main_timeline[0].tracks = {CurveDesc{129, 0, 0, 0, {}}};
       }),
       "stream 222: a curve of 129 channels exceeds its 128"},
      {"track past the parameter block",
       desc_pack([](ProductionDesc& s) {
         s.main_timeline = {clear_effect(0, 1)};
         // Two channels take 8 bytes from offset 8188 and would end at 8196, 4 past the block; a
         // single channel would end exactly at 8192.
         s.main_timeline[0].tracks = {CurveDesc{2, 0, 0, 8188, {}}};
       }),
       "stream 223: a track writes past the 8192-byte parameter block"},
      {"modulator past the parameter block",
       desc_pack([](ProductionDesc& s) {
         s.main_timeline = {clear_effect(0, 1)};
         s.main_timeline[0].modulators = {ModulatorDesc{0x80000000u, 1, 0.5f, 2, 1, 8068}};
       }),
       "stream 235: a modulator writes past the 8192-byte parameter block"},
      {"count no stream can feed",
       [] {
         std::vector<uint8_t> p = write_production(ProductionDesc{});
         // A million materials claimed in a pack of a few bytes.
         const uint32_t million = 1000000;
         // The count sits in stream 290, but the message names stream 175, which holds the first
         // field of a material record. The bytes are copied with memcpy because a stream can start
         // at an unaligned offset.
         std::memcpy(p.data() + PACK_SIZE_TABLE_BYTES + stream_start_of(p, 290), &million, 4);
         return p;
       },
       "stream 175: a count of 1000000 records is more than the pack holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message = rejection(c.make());
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    // Searching backwards from position 0 can match only at the start, so the prefix has to open
    // the message.
    EXPECT_EQ(message.rfind("Data pack is damaged: ", 0), 0u) << message;
    // This also releases the allocations and references that the refused load left behind.
    reset_project();
  }
}

TEST_F(PackTest, UnknownEffectTypeAndTrackCountMismatchAreRejected) {
  PackWriter w;
  w.record(PROJECT_HEADER_FIELDS, std::vector<Value>(13, word(0)));
  w.put_u32(209, 1);
  w.put_u16(210, 11);  // no effect type 11
  // The pack ends with the effect's type, so the type has to be refused before any parameters are
  // read; otherwise the message would name another fault.
  EXPECT_NE(rejection(w.finish()).find("stream 210: unknown effect type 11"), std::string::npos);

  // A mask of two tracks with a stored count of one.
  reset_project();
  // Mask 0x3 has two bits set, hence two tracks against the stored count of 1. No track data is
  // written, since the mismatch has to be found first.
  EXPECT_NE(rejection(one_viewport_effect(0x3, 1).finish())
                .find("stream 217: track count 1 differs from the 2 tracks of its mask"),
            std::string::npos);
}

TEST_F(PackTest, UnknownFieldTypeIsRejected) {
  PackWriter w;
  w.put_u32(3, 1);
  w.put_u32(4, 2);
  index(w);
  // The first field is valid, so the message has to name the stream of the field that fails, 4,
  // and not the one where the call began.
  const uint32_t types[] = {1, 32};
  const uint32_t streams[] = {3, 4};
  uint32_t out[2];
  try {
    read_fields(types, streams, 2, out);
    ADD_FAILURE() << "accepted";
  } catch (const PackRejected& e) {
    EXPECT_STREQ(e.what(), "Data pack is damaged: stream 4: unknown field type 32");
  }
}

TEST_F(PackTest, StringWithoutNulIsRejected) {
  PackWriter w;
  // Stream 297 is the last one (1192 / 4 = 298 table entries), so these letters end the pack and
  // no later stream can supply a NUL.
  w.put_bytes(297, "abc", 3);
  index(w);
  Ref<const char> s;
  EXPECT_THROW(read_cstring(297, &s), PackRejected);
}

TEST_F(PackTest, ReferencesOutsideTheirArraysAreRejected) {
  PackWriter w;
  // Environment references count from 0, so without environments even 0 is out of range.
  w.field(23, 87, word(0));     // environments: none exist
  w.field(17, 88, word(1));     // scenes: none exist
  w.field(31, 260, word(1));    // music: none exist
  index(w);
  uint32_t out;
  EXPECT_THROW(read_environment_ref(87, &out), PackRejected);
  EXPECT_THROW(read_scene_ref(88, &out), PackRejected);
  EXPECT_THROW(read_music_ref(260, &out), PackRejected);
}

// Without a test handler a rejection shows its message box and ends with exit code 1.
TEST(PackFailureDeathTest, RejectionShowsTheMessageAndExitsWithOne) {
  // The threadsafe style starts the test binary anew for the child process, so the code that exits
  // does not depend on state left by earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<uint8_t> tiny(16, 0);
  // This is a plain TEST because the handler PackTest installs would throw instead of exiting. The
  // expected text is matched against the child's stderr, so the message has to be written there as
  // well.
  EXPECT_EXIT(
      {
        platform::testing::force_headless(true);
        set_load_progress_hook([](float) {});
        Project* p = new Project();
        load_project(p, reinterpret_cast<const uint32_t*>(tiny.data()), tiny.size());
      },
      ::testing::ExitedWithCode(1), "Data pack is damaged: the size table needs 1192 bytes but the pack holds 16");
}
