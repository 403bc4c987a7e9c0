// Writes the production's music as an Ogg Vorbis file:
//   qv_music_synth <score.txt> <out.ogg> [seconds]
// Without `seconds` (or with more than the score lasts) the whole score is written.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/music_synth/ogg_encoder.h"
#include "tools/music_synth/score.h"
#include "tools/music_synth/track_synth.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s <score.txt> <out.ogg> [seconds]\n", argv[0]);
    return 2;
  }
  music_synth::Score score;
  std::string error;
  if (!music_synth::load_score(argv[1], &score, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  float seconds = argc == 4 ? std::strtof(argv[3], nullptr) : score.seconds();
  if (!(seconds > 0.0f && seconds <= 600.0f)) {
    std::fprintf(stderr, "seconds must be in (0, 600]\n");
    return 2;
  }
  music_synth::EncodeSettings settings;
  std::vector<uint8_t> ogg;
  if (!music_synth::encode_ogg_vorbis(music_synth::synthesise_track(score, seconds, settings.rate), settings, &ogg)) {
    std::fprintf(stderr, "encoding failed\n");
    return 1;
  }
  FILE* file = std::fopen(argv[2], "wb");
  if (!file || std::fwrite(ogg.data(), 1, ogg.size(), file) != ogg.size() || std::fclose(file) != 0) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
