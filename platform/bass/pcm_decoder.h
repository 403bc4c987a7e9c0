// Decoding of a whole in-memory Ogg Vorbis file to 16-bit PCM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::bass {

struct DecodedPcm {
  uint32_t rate = 0;          // frames per second of the file
  uint32_t channels = 0;      // interleaved channels per frame
  std::vector<int16_t> samples;  // frames * channels, native endianness

  uint64_t frames() const { return channels ? samples.size() / channels : 0; }
  uint64_t bytes_per_frame() const { return uint64_t{channels} * 2; }
};

// False (and `out` left empty) for data that is not a complete Ogg Vorbis file, or whose
// chained sections change rate or channel count. Bytes after the last page are ignored.
bool decode_ogg_vorbis(const uint8_t* data, size_t size, DecodedPcm* out);

}  // namespace platform::bass
