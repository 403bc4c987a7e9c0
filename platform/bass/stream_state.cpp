/*
 * Mixes one decoded stream into the output and works out how far the listener has got. play sets
 * the reference points, mix moves output_frames_ on and notes the span it delivered, and
 * heard_frames estimates a position from that span. clock_frames needs no mix and counts from play
 * alone. stop stores the position given by the caller, which both report until the next play.
 */
#include "platform/bass/stream_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform::bass {

StreamState::StreamState(DecodedPcm pcm) : pcm_(std::move(pcm)) {}

uint64_t StreamState::delivered_frames() const { return output_frames_ * pcm_.rate / OUTPUT_RATE; }

void StreamState::play(bool restart, double now) {
  if (restart) {
    output_frames_ = 0;
    reported_ = 0;
    stopped_at_ = 0;
  } else if (playing_) {
    return;
  }
  // With both ends equal, heard_frames cannot pass this point until the first mix widens the span.
  mix_start_ = mix_end_ = play_frames_ = delivered_frames();
  mix_time_ = now;
  clock_start_ = now;
  clock_base_ = stopped_at_;
  playing_ = true;
}

void StreamState::stop(uint64_t position) {
  if (!playing_) return;
  stopped_at_ = position;
  playing_ = false;
}

void StreamState::mix(int16_t* out, uint32_t frames, double now) {
  if (!playing_) return;
  mix_start_ = delivered_frames();
  mix_time_ = now;
  const uint64_t length = pcm_.frames();
  const uint32_t channels = pcm_.channels;
  const int16_t* src = pcm_.samples.data();
  for (uint32_t i = 0; i < frames; ++i, ++output_frames_) {
    // Exact rational source position: frame index and fraction of the output rate.
    uint64_t scaled = output_frames_ * pcm_.rate;
    // At a rate of 22050, output frame 3 gives 66150, so index 1 and a fraction of 0.5: halfway
    // between frames 1 and 2.
    uint64_t index = scaled / OUTPUT_RATE;
    // Also keeps length - 1 below from wrapping when the stream is empty.
    if (index >= length) continue;
    float frac = static_cast<float>(scaled % OUTPUT_RATE) / static_cast<float>(OUTPUT_RATE);
    uint64_t next = std::min(index + 1, length - 1);
    for (uint32_t side = 0; side < 2; ++side) {
      // Mono takes channel 0 for both sides; channels beyond the second are not mixed.
      uint32_t ch = std::min(side, channels - 1);
      float a = src[index * channels + ch];
      float b = src[next * channels + ch];
      float value = a + (b - a) * frac;
      int sum = out[2 * i + side] + static_cast<int>(std::lrintf(value));
      out[2 * i + side] = static_cast<int16_t>(std::clamp(sum, -32768, 32767));
    }
  }
  mix_end_ = delivered_frames();
}

uint64_t StreamState::heard_frames(double now, uint64_t latency_output_frames) {
  if (!playing_) return stopped_at_;
  double since_mix = std::max(0.0, now - mix_time_);
  double since_play = std::max(0.0, now - clock_start_);
  // At 44100 with a span of 0 to 1024, 0.01 s after the mix gives 441 and 1 s gives 1024, before
  // the latency is taken off.
  double heard = std::min({static_cast<double>(mix_start_) + since_mix * pcm_.rate, static_cast<double>(mix_end_),
                           static_cast<double>(play_frames_) + since_play * pcm_.rate});
  heard -= static_cast<double>(latency_output_frames) * pcm_.rate / OUTPUT_RATE;
  uint64_t frames = heard <= 0.0 ? 0 : static_cast<uint64_t>(heard);
  frames = std::min(frames, pcm_.frames());
  reported_ = std::max(reported_, frames);
  return reported_;
}

uint64_t StreamState::clock_frames(double now) const {
  if (!playing_) return stopped_at_;
  double elapsed = std::max(0.0, now - clock_start_);
  double frames = std::floor(elapsed * pcm_.rate) + static_cast<double>(clock_base_);
  return std::min(static_cast<uint64_t>(frames), pcm_.frames());
}

}  // namespace platform::bass
