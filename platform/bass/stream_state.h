// One music stream's playback state: mixing into the 44,100 Hz stereo output and the
// position the listener has reached. Times are seconds of a monotonic clock given by the
// caller, so the arithmetic is independent of where the time comes from.
#pragma once

#include <cstdint>

#include "platform/bass/pcm_decoder.h"

namespace platform::bass {

constexpr uint32_t OUTPUT_RATE = 44100;

class StreamState {
 public:
  explicit StreamState(DecodedPcm pcm);

  const DecodedPcm& pcm() const { return pcm_; }
  uint64_t length_frames() const { return pcm_.frames(); }
  bool playing() const { return playing_; }

  // Starts playing at `now`; with `restart` from the first frame, else from where it stopped.
  void play(bool restart, double now);
  // Stops; the position stays at `position`, its value at the moment of stopping.
  void stop(uint64_t position);

  // Audio output: adds `frames` stereo frames of this stream into `out` (saturating), with
  // linear resampling to the output rate and mono spread to both sides. Past the end the
  // stream adds silence but its frame count goes on, so the heard position can reach the end.
  void mix(int16_t* out, uint32_t frames, double now);

  // With an output: frames the listener has heard at `now`: the frames delivered by the last
  // mix extrapolated by the time since, but no more than the time since play() allows (an
  // output that takes buffers faster than it plays them must not run the clock ahead), held
  // back by the output's latency, never going back.
  uint64_t heard_frames(double now, uint64_t latency_output_frames);
  // Without an output: frames of the elapsed time since play() at the stream's rate.
  uint64_t clock_frames(double now) const;

 private:
  uint64_t delivered_frames() const;

  DecodedPcm pcm_;
  bool playing_ = false;
  uint64_t output_frames_ = 0;  // output frames mixed since the stream started from frame 0
  uint64_t mix_start_ = 0;      // stream frames delivered before the last mix
  uint64_t mix_end_ = 0;        // ... and after it
  double mix_time_ = 0.0;       // when the last mix ran
  uint64_t reported_ = 0;       // last position reported (positions never decrease)
  double clock_start_ = 0.0;    // when play() started the stream
  uint64_t clock_base_ = 0;     // no output: position at play()
  uint64_t play_frames_ = 0;    // with an output: stream frames delivered at play()
  uint64_t stopped_at_ = 0;     // position while stopped
};

}  // namespace platform::bass
