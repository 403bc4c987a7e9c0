// Small Ogg Vorbis files made on the fly for the audio tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/music_synth/ogg_encoder.h"

namespace bass_test {

// A sine of `hz` for `frames` frames, the same on every channel.
inline std::vector<uint8_t> sine_ogg(uint32_t rate, uint32_t channels, uint64_t frames, float hz = 440.0f) {
  std::vector<float> samples(frames * channels);
  for (uint64_t i = 0; i < frames; ++i)
    for (uint32_t c = 0; c < channels; ++c)
      samples[i * channels + c] = 0.5f * std::sin(6.2831853f * hz * static_cast<float>(i) / static_cast<float>(rate));
  music_synth::EncodeSettings settings;
  settings.rate = rate;
  settings.channels = channels;
  std::vector<uint8_t> ogg;
  music_synth::encode_ogg_vorbis(samples, settings, &ogg);
  return ogg;
}

}  // namespace bass_test
