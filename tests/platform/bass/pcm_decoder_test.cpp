/*
 * Checks the in-memory Ogg Vorbis decoder against files encoded from a known sine.
 * decode_ogg_vorbis takes a pointer and a size, fills a DecodedPcm with interleaved 16-bit samples
 * and returns whether it succeeded. The tests cover exact frame counts, closeness to the source,
 * zero padding, input that must be refused, and damaged audio.
 */
#include "platform/bass/pcm_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/platform/bass/ogg_fixture.h"

namespace {

using platform::bass::decode_ogg_vorbis;
using platform::bass::DecodedPcm;

// Vorbis codes audio in blocks of a power of two, so counts such as 5000 and 12345 come out exact
// only if the surplus of the last block is trimmed.
TEST(PcmDecoder, DecodesExactFrameCountRateAndChannels) {
  struct Case {
    uint32_t rate, channels;
    uint64_t frames;
  };
  for (Case c : {Case{44100, 2, 44100}, Case{22050, 1, 5000}, Case{48000, 2, 12345}}) {
    std::vector<uint8_t> ogg = bass_test::sine_ogg(c.rate, c.channels, c.frames);
    ASSERT_FALSE(ogg.empty());
    DecodedPcm pcm;
    ASSERT_TRUE(decode_ogg_vorbis(ogg.data(), ogg.size(), &pcm)) << c.rate;
    EXPECT_EQ(pcm.rate, c.rate);
    EXPECT_EQ(pcm.channels, c.channels);
    EXPECT_EQ(pcm.frames(), c.frames);
    EXPECT_EQ(pcm.bytes_per_frame(), c.channels * 2u);
  }
}

TEST(PcmDecoder, DecodedSignalFollowsTheSource) {
  std::vector<uint8_t> ogg = bass_test::sine_ogg(44100, 1, 4410, 441.0f);
  DecodedPcm pcm;
  ASSERT_TRUE(decode_ogg_vorbis(ogg.data(), ogg.size(), &pcm));
  // Lossy, but a sine of amplitude 0.5 comes back close to it away from the edges.
  double error = 0.0;
  // At 441 Hz one period is 100 samples, so the range covers 20 whole periods. Dividing by 32768
  // brings the 16-bit samples back to the scale of the source, and the limit of 0.05 is a tenth of
  // its amplitude.
  for (int i = 1000; i < 3000; ++i) {
    float expected = 0.5f * std::sin(6.2831853f * 441.0f * static_cast<float>(i) / 44100.0f);
    error = std::fmax(error, std::fabs(pcm.samples[i] / 32768.0 - expected));
  }
  EXPECT_LT(error, 0.05);
}

TEST(PcmDecoder, IgnoresZeroPaddingAfterTheLastPage) {
  std::vector<uint8_t> ogg = bass_test::sine_ogg(44100, 2, 3000);
  DecodedPcm plain, padded;
  ASSERT_TRUE(decode_ogg_vorbis(ogg.data(), ogg.size(), &plain));
  ogg.resize(ogg.size() + 4096, 0);
  ASSERT_TRUE(decode_ogg_vorbis(ogg.data(), ogg.size(), &padded));
  EXPECT_EQ(padded.samples, plain.samples);
}

TEST(PcmDecoder, RejectsDataThatIsNotOggVorbis) {
  std::vector<uint8_t> ogg = bass_test::sine_ogg(44100, 2, 3000);
  std::vector<uint8_t> noise(2000);
  // The product is taken before the shift and then cut to a byte: i = 1 gives 7919 >> 3 = 989,
  // stored as 221.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7919u >> 3);
  // Starts with a valid capture pattern, but the next byte, the page version, is 1 where Ogg
  // requires 0.
  std::string capture = "OggS";
  capture.resize(200, '\x01');
  std::vector<std::vector<uint8_t>> cases = {
      {},
      noise,
      std::vector<uint8_t>(capture.begin(), capture.end()),
      std::vector<uint8_t>(ogg.begin(), ogg.begin() + 40),   // inside the first header page
      std::vector<uint8_t>(ogg.begin(), ogg.begin() + 600),  // headers cut short
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    DecodedPcm pcm;
    EXPECT_FALSE(decode_ogg_vorbis(cases[i].data(), cases[i].size(), &pcm)) << "case " << i;
    // A refused input must leave no partly decoded frames behind.
    EXPECT_EQ(pcm.frames(), 0u);
  }
  DecodedPcm pcm;
  EXPECT_FALSE(decode_ogg_vorbis(nullptr, 100, &pcm));
}

TEST(PcmDecoder, SurvivesDamageInsideTheAudio) {
  std::vector<uint8_t> ogg = bass_test::sine_ogg(44100, 2, 20000);
  for (size_t step : {size_t{97}, size_t{1031}}) {
    std::vector<uint8_t> damaged = ogg;
    // XOR with a non-zero value changes every byte it touches, so each step really does damage the
    // data.
    for (size_t i = damaged.size() / 2; i < damaged.size(); i += step) damaged[i] ^= 0x5A;
    DecodedPcm pcm;
    // Either outcome is acceptable; what matters is that decoding ends without a fault.
    if (decode_ogg_vorbis(damaged.data(), damaged.size(), &pcm)) {
      // Stereo samples are interleaved, so an odd count would mean half a frame at the end.
      EXPECT_EQ(pcm.samples.size() % 2, 0u);
    }
  }
}

}  // namespace
