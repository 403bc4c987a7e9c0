// Writes the production's music as an Ogg Vorbis file: qv_music_synth <out.ogg> [seconds].
#include <cstdio>
#include <cstdlib>

#include "tools/music_synth/ogg_encoder.h"
#include "tools/music_synth/track_synth.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s <out.ogg> [seconds]\n", argv[0]);
    return 2;
  }
  float seconds = argc == 3 ? std::strtof(argv[2], nullptr) : 8.0f;
  // The test is written as a negated range so that NaN, which strtof accepts, is refused too. Text
  // that is no number gives 0 and fails here as well.
  if (!(seconds > 0.0f && seconds <= 600.0f)) {
    std::fprintf(stderr, "seconds must be in (0, 600]\n");
    return 2;
  }
  music_synth::EncodeSettings settings;
  std::vector<uint8_t> ogg;
  // Encoding finishes before the output is opened, so a failure here leaves an existing file
  // untouched.
  if (!music_synth::encode_ogg_vorbis(music_synth::synthesise_track(seconds, settings.rate), settings, &ogg)) {
    std::fprintf(stderr, "encoding failed\n");
    return 1;
  }
  FILE* file = std::fopen(argv[1], "wb");
  // fclose is checked because buffered data may only reach the disk then.
  if (!file || std::fwrite(ogg.data(), 1, ogg.size(), file) != ogg.size() || std::fclose(file) != 0) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
