// Ogg Vorbis encoding of float PCM with libvorbisenc. The output depends only on the
// input and the settings: the stream serial number is fixed, so builds are reproducible.
#pragma once

#include <cstdint>
#include <vector>

namespace music_synth {

struct EncodeSettings {
  uint32_t rate = 44100;
  uint32_t channels = 2;
  float quality = 0.3f;  // libvorbisenc VBR quality, -0.1 to 1
};

// `samples` holds frames * channels interleaved values in -1..1. False when libvorbisenc
// refuses the settings.
bool encode_ogg_vorbis(const std::vector<float>& samples, const EncodeSettings& settings,
                       std::vector<uint8_t>* out);

}  // namespace music_synth
