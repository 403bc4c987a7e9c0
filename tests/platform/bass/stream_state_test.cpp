/*
 * Tests how a single stream is mixed into 16-bit stereo output at 44100 Hz and how its position is
 * worked out. StreamState gets the time as an argument, so no test waits or depends on a real
 * clock. heard_frames estimates the position from the frames handed over by mix, the time passed
 * and the output latency, while clock_frames uses the time since play alone. Both follow play and
 * stop.
 */
#include "platform/bass/stream_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::bass::DecodedPcm;
using platform::bass::StreamState;

// A ramp: frame i holds i (and -i on a second channel).
DecodedPcm ramp(uint32_t rate, uint32_t channels, uint32_t frames) {
  DecodedPcm pcm;
  pcm.rate = rate;
  pcm.channels = channels;
  // Frame numbers above 32767 do not fit the 16-bit samples; the position tests that use such long
  // ramps look at frame counts, not at sample values.
  for (uint32_t i = 0; i < frames; ++i)
    for (uint32_t c = 0; c < channels; ++c) pcm.samples.push_back(static_cast<int16_t>(c ? -int(i) : int(i)));
  return pcm;
}

// Starting from zeros shows the stream's own contribution, since StreamState::mix adds to the
// buffer. The call also advances the delivered count, which is why the position tests call it and
// drop the result.
std::vector<int16_t> mix(StreamState& s, uint32_t frames, double now) {
  std::vector<int16_t> out(frames * 2, 0);
  s.mix(out.data(), frames, now);
  return out;
}

TEST(StreamMix, SameRateCopiesStereoAndSpreadsMono) {
  StreamState stereo(ramp(44100, 2, 100));
  stereo.play(true, 0.0);
  std::vector<int16_t> out = mix(stereo, 4, 0.0);
  EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 1, -1, 2, -2, 3, -3}));

  StreamState mono(ramp(44100, 1, 100));
  mono.play(true, 0.0);
  out = mix(mono, 3, 0.0);
  EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 1, 1, 2, 2}));
}

TEST(StreamMix, ResamplesLinearlyToTheOutputRate) {
  StreamState half(ramp(22050, 1, 100));  // each source frame spans two output frames
  half.play(true, 0.0);
  std::vector<int16_t> out = mix(half, 5, 0.0);
  // Values i/2: 0, 0.5, 1, 1.5, 2 rounded to nearest even on the halves.
  EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 0, 0, 1, 1, 2, 2, 2, 2}));
}

TEST(StreamMix, AddsWithSaturationAndGoesSilentPastTheEnd) {
  DecodedPcm loud;
  loud.rate = 44100;
  loud.channels = 1;
  loud.samples = {30000, -30000};
  StreamState s(loud);
  s.play(true, 0.0);
  std::vector<int16_t> out = {10000, 10000, -10000, -10000, 5, 5};
  s.mix(out.data(), 3, 0.0);
  // 10000 + 30000 = 40000 is held at 32767 and -40000 at -32768. The third frame keeps its 5
  // because the stream has just two frames.
  EXPECT_EQ(out, (std::vector<int16_t>{32767, 32767, -32768, -32768, 5, 5}));
}

TEST(StreamMix, StoppedStreamAddsNothing) {
  StreamState s(ramp(44100, 1, 100));
  std::vector<int16_t> out = mix(s, 4, 0.0);
  EXPECT_EQ(out, std::vector<int16_t>(8, 0));
}

// F0 is the count delivered before the latest mix and F1 the count after it. The estimate is F0
// plus the frames elapsed since that mix, at most F1, less the latency and not below zero. At
// 10.01 that is 0 + 441 - 1024, hence 0.
TEST(StreamPosition, HeardIsDeliveredExtrapolatedMinusLatency) {
  StreamState s(ramp(44100, 2, 44100 * 4));
  const uint64_t latency = 1024;
  s.play(true, 10.0);
  EXPECT_EQ(s.heard_frames(10.0, latency), 0u);
  mix(s, 1024, 10.0);
  EXPECT_EQ(s.heard_frames(10.01, latency), 0u);  // still inside the latency
  mix(s, 1024, 10.05);                            // F0 = 1024, F1 = 2048
  EXPECT_EQ(s.heard_frames(10.05, latency), 0u);
  EXPECT_EQ(s.heard_frames(10.05 + 1.0 / 128.0, latency), 344u);  // 44100 / 128 = 344.5
  EXPECT_EQ(s.heard_frames(10.5, latency), 1024u);                // capped at F1 - latency
  mix(s, 1024, 10.5);
  EXPECT_EQ(s.heard_frames(10.5, latency), 1024u);  // never goes back
  EXPECT_EQ(s.heard_frames(10.5 + 1.0 / 128.0, latency), 1024u + 344u);
}

TEST(StreamPosition, OutputRunningAheadDoesNotRunTheClockAhead) {
  StreamState s(ramp(44100, 2, 44100 * 4));
  s.play(true, 10.0);
  for (int i = 0; i < 3; ++i) mix(s, 1024, 10.0);  // three buffers taken at once: F0 = 2048
  // 1/16 s after play only 2756.25 frames can have played, whatever was delivered.
  EXPECT_EQ(s.heard_frames(10.0625, 1024), 2756u - 1024u);
}

// Latency is given in output frames. At 22050 Hz, 4096 output frames use up 2048 stream frames,
// and a latency of 1024 becomes 512.
TEST(StreamPosition, LatencyIsConvertedToTheStreamRate) {
  StreamState s(ramp(22050, 1, 22050 * 2));
  s.play(true, 0.0);
  mix(s, 4096, 0.0);
  mix(s, 4096, 1.0);  // F0 = 2048 stream frames, F1 = 4096
  EXPECT_EQ(s.heard_frames(1.0, 1024), 2048u - 512u);
}

TEST(StreamPosition, ReachesAndKeepsTheLengthAfterTheEnd) {
  StreamState s(ramp(44100, 2, 3000));
  s.play(true, 0.0);
  double t = 0.0;
  // Six buffers span 6144 output frames; less the latency that is 5120, so the length of 3000 is
  // the limit. A count that stopped at the stream's end would leave the position at 3000 - 1024 =
  // 1976.
  for (int i = 0; i < 6; ++i, t += 1024.0 / 44100.0) mix(s, 1024, t);
  EXPECT_EQ(s.heard_frames(t, 1024), 3000u);
  EXPECT_EQ(s.heard_frames(t + 100.0, 1024), 3000u);
}

TEST(StreamPosition, StopFreezesAndPlayWithFlushRestartsAtZero) {
  StreamState s(ramp(44100, 2, 44100 * 4));
  s.play(true, 0.0);
  EXPECT_EQ(s.clock_frames(0.5), 22050u);
  // The caller passes the position to freeze, so after this both position functions return 22050,
  // whatever time or latency they are given.
  s.stop(s.clock_frames(0.5));
  EXPECT_FALSE(s.playing());
  EXPECT_EQ(s.clock_frames(3.0), 22050u);
  EXPECT_EQ(s.heard_frames(3.0, 1024), 22050u);
  s.play(true, 5.0);
  EXPECT_EQ(s.clock_frames(5.0), 0u);
  EXPECT_EQ(s.clock_frames(5.25), 11025u);
}

TEST(StreamPosition, ClockModeIsFloorOfElapsedTimeClampedToLength) {
  StreamState s(ramp(44100, 2, 44100));
  EXPECT_EQ(s.clock_frames(1.0), 0u);  // not started
  s.play(true, 2.0);
  EXPECT_EQ(s.clock_frames(1.0), 0u);  // a clock before the start counts as no time
  // 0.99999 * 44100 = 44099.56, so rounding to nearest would already report the full length.
  EXPECT_EQ(s.clock_frames(2.0 + 0.99999), 44099u);
  EXPECT_EQ(s.clock_frames(3.5), 44100u);
}

}  // namespace
