// Measures how the music clock (BASS_ChannelGetPosition in seconds) moves against the
// monotonic wall clock while a synthesised track plays: bench_audio_clock [seconds].
// With SDL_AUDIODRIVER unset and no sound device it measures the no-device clock.
#include <bass.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tools/music_synth/ogg_encoder.h"
#include "tools/music_synth/score.h"
#include "tools/music_synth/track_synth.h"

int main(int argc, char** argv) {
  // The argument is the measured span in seconds. The loop runs one second longer, and the track
  // two, so playback does not reach its end while sampling: 30 gives a loop of 31 s over a track
  // of 32 s.
  double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
  music_synth::Score score;
  std::string error;
  if (!music_synth::load_score(QV_SCORE_FILE, &score, &error)) {
    std::printf("%s\n", error.c_str());
    return 1;
  }
  music_synth::EncodeSettings settings;
  std::vector<uint8_t> ogg;
  music_synth::encode_ogg_vorbis(music_synth::synthesise_track(score, static_cast<float>(seconds) + 2.0f, 44100),
                                 settings, &ogg);
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  // A failure here is not fatal: the run goes on and reports the clock that works without a
  // device.
  BOOL device = BASS_Init(-1, 44100, 0, nullptr);
  std::printf("output: %s (SDL_AUDIODRIVER=%s)\n", device ? "device" : "none, clock mode", driver ? driver : "");
  BASS_Start();
  // The stream reads straight from the ogg buffer, which must stay alive and unchanged until
  // BASS_StreamFree.
  HSTREAM stream = BASS_StreamCreateFile(TRUE, ogg.data(), 0, ogg.size(), BASS_STREAM_PRESCAN);
  if (!stream) {
    std::printf("stream creation failed\n");
    return 1;
  }
  using clock = std::chrono::steady_clock;
  // Taken before playback starts, so the time the start itself needs shows up as lag.
  auto start = clock::now();
  BASS_StreamPlay(stream, TRUE, 0);
  // NAN marks that no sample has been counted yet; the extremes start far outside so that the
  // first sample replaces both.
  double first_offset = NAN, min_offset = 1e9, max_offset = -1e9, offset = 0.0, max_step = 0.0;
  float last_position = 0.0f;
  long samples = 0;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    double wall = std::chrono::duration<double>(clock::now() - start).count();
    float position = BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetPosition(stream));
    offset = position - wall;  // negative: the clock lags (latency)
    if (wall >= 1.0) {  // after the start-up of the output
      if (std::isnan(first_offset)) first_offset = offset;
      min_offset = std::fmin(min_offset, offset);
      max_offset = std::fmax(max_offset, offset);
      max_step = std::fmax(max_step, static_cast<double>(position - last_position));
      ++samples;
    }
    // Updated during the first second too, so the first counted step spans one poll and not the
    // whole start-up.
    last_position = position;
    if (wall >= seconds + 1.0) break;
  }
  std::printf("samples: %ld over %.1f s (every ~5 ms)\n", samples, seconds);
  std::printf("clock minus wall at 1 s: %+.2f ms, at %.0f s: %+.2f ms\n", first_offset * 1e3, seconds + 1.0,
              offset * 1e3);
  // Subtracting the first offset removes constant latency: -40 ms at first and -38 ms at the end
  // is a drift of +2 ms.
  std::printf("drift over %.0f s: %+.2f ms; offset range %+.2f .. %+.2f ms; largest step %.2f ms\n", seconds,
              (offset - first_offset) * 1e3, min_offset * 1e3, max_offset * 1e3, max_step * 1e3);
  BASS_ChannelStop(stream);
  BASS_StreamFree(stream);
  BASS_Free();
  return 0;
}
