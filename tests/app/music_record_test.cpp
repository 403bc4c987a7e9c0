/*
 * Checks that loading music records from a data pack fills their buffers and leaves an open BASS
 * stream in g_music_stream. The tests build a pack in memory around a generated Ogg file, index
 * it, then load the records in the order they were written. Indexing has to come before the first
 * load. Tests that load in this process finish by shutting the music down and releasing the pack
 * allocations.
 */
#include "app/music.h"

#include <bass.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "pack/data_pack.h"
#include "pack/pack_alloc.h"

namespace {

std::vector<uint8_t> fixture_track() {
  std::ifstream in(std::string(QV_BINARY_DIR) + "/generated/music/fixtures/track_0_5s.ogg", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the low byte first, so 300 (0x12C) becomes 2C 01 00 00.
void put_u32(std::vector<uint8_t>* bytes, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A pack holding only music records: per record the buffer size in stream 287 and the file
// as a blob in stream 288.
std::vector<uint8_t> music_pack(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& records) {
  std::vector<uint8_t> size_stream, file_stream;
  // A 5-byte file with a buffer size of 8 adds 08 00 00 00 to the first stream and 05 00 00 00
  // plus the five bytes to the second.
  for (const auto& [buffer_size, file] : records) {
    put_u32(&size_stream, buffer_size);
    put_u32(&file_stream, static_cast<uint32_t>(file.size()));
    file_stream.insert(file_stream.end(), file.begin(), file.end());
  }
  std::vector<uint8_t> pack;
  // The pack starts with one size per stream, zero for the empty ones. The stream bytes follow in
  // index order, so 287 has to be appended before 288.
  for (uint32_t i = 0; i < PACK_STREAM_COUNT; ++i)
    put_u32(&pack, i == 287 ? static_cast<uint32_t>(size_stream.size())
                   : i == 288 ? static_cast<uint32_t>(file_stream.size())
                              : 0u);
  pack.insert(pack.end(), size_stream.begin(), size_stream.end());
  pack.insert(pack.end(), file_stream.begin(), file_stream.end());
  return pack;
}

void index(const std::vector<uint8_t>& pack) { pack_index(reinterpret_cast<const uint32_t*>(pack.data()), pack.size()); }

TEST(MusicRecord, LoadReadsTheBufferSizeAndTheFileAndOpensTheStream) {
  std::vector<uint8_t> file = fixture_track();
  ASSERT_FALSE(file.empty());
  // The buffer may be larger than the file; the rest stays zero and is handed over too.
  for (uint32_t extra : {0u, 64u}) {
    const uint32_t buffer = static_cast<uint32_t>(file.size()) + extra;
    std::vector<uint8_t> pack = music_pack({{buffer, file}});
    index(pack);
    Music music{};
    music.load();
    EXPECT_EQ(music.size, buffer);
    ASSERT_NE(music.data, nullptr);
    EXPECT_EQ(std::memcmp(music.data, file.data(), file.size()), 0);
    for (uint32_t i = static_cast<uint32_t>(file.size()); i < buffer; ++i) EXPECT_EQ(music.data[i], 0) << i;
    ASSERT_NE(g_music_stream, 0u) << "extra " << extra;
    // 22050 frames are half a second at 44100 Hz; a stereo frame of 16-bit samples takes 4 bytes,
    // giving 88200.
    EXPECT_EQ(BASS_StreamGetLength(g_music_stream), 22050u * 4);  // 0.5 s of stereo
    music_shutdown();
    pack_release_allocations();
  }
}

TEST(MusicRecord, SecondRecordReplacesTheHandle) {
  std::vector<uint8_t> file = fixture_track();
  const uint32_t size = static_cast<uint32_t>(file.size());
  std::vector<uint8_t> pack = music_pack({{size, file}, {size, file}});
  index(pack);
  Music records[2] = {};
  records[0].load();
  uint32_t first = g_music_stream;
  records[1].load();
  EXPECT_NE(g_music_stream, first);
  EXPECT_NE(records[0].data, records[1].data);
  EXPECT_EQ(BASS_StreamGetLength(first), 22050u * 4);  // the first stream stays open, unused
  music_shutdown();
  pack_release_allocations();
}

TEST(MusicRecordDeathTest, BufferTooLargeOrTooSmallEndsTheLoad) {
  std::vector<uint8_t> file = fixture_track();
  const uint32_t size = static_cast<uint32_t>(file.size());
  // 0x20000000 is 512 MiB, so the size itself is refused and stream 287 is named. One byte short,
  // the size passes and the mismatch shows against the file length in stream 288.
  struct Case {
    uint32_t buffer;
    const char* message;
  };
  // Above the heap's 256 MiB; one byte short of the file.
  for (Case c : {Case{0x20000000u, "Data pack is damaged: stream 287"},
                 Case{size - 1, "Data pack is damaged: stream 288"}}) {
    const uint32_t buffer = c.buffer;
    std::vector<uint8_t> pack = music_pack({{buffer, file}});
    // The load runs in a child process, so its exit leaves this process and its music state alone.
    EXPECT_EXIT(
        {
          index(pack);
          Music music{};
          music.load();
        },
        ::testing::ExitedWithCode(1), c.message)
        << buffer;
  }
}

}  // namespace
