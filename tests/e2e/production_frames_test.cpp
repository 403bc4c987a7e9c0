// The production's frames at chosen moments, played headless on the virtual clock by the
// benchmark tool at 640 x 480: the same pixels from 1, 3 and all device threads, and the
// same as the golden images (kept at half size, each pixel the rounded mean of a 2 x 2
// block, so the repository holds them small).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "production_moments.h"
#include "tests/support/png_file.h"

namespace {

// Plays the production with `threads` device threads (0: one per core) into `dir`.
void play(unsigned threads, const std::string& dir) {
  std::string at;
  for (double t : production_moments()) {
    if (!at.empty()) at += ',';
    at += std::to_string(t);
  }
  ASSERT_TRUE(run_child("/bin/mkdir", {"-p", dir}, 10.0).finished);
  ChildResult r = run_child(QV_BENCH_PRODUCTION,
                            {"--size", "640x480", "--threads", std::to_string(threads), "--fps", "10", "--png", dir,
                             "--at", at},
                            240.0, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy"});
  ASSERT_TRUE(r.finished) << r.stderr_text;
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
}

TEST(ProductionFrames, MatchTheGoldenImagesOnOneThreeAndAllThreads) {
  const std::string out = std::string(QV_BINARY_DIR) + "/production_frames/";
  const unsigned thread_counts[] = {1, 3, 0};
  for (unsigned threads : thread_counts) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    const std::string dir = out + "threads_" + std::to_string(threads) + "/";
    play(threads, dir);
    for (double t : production_moments()) {
      SCOPED_TRACE(frame_name(t));
      std::vector<uint32_t> got;
      int w = 0, h = 0;
      ASSERT_TRUE(read_png(dir + frame_name(t), &got, &w, &h));
      ASSERT_EQ(w, 640);
      ASSERT_EQ(h, 480);
      const std::vector<uint32_t> small = half_size(got, w, h);
      const std::string golden_path = golden_frame_path(t);
      std::vector<uint32_t> golden;
      int gw = 0, gh = 0;
      const std::string got_path = dir + "half_" + frame_name(t);
      write_png(got_path, small, w / 2, h / 2);
      if (!read_png(golden_path, &golden, &gw, &gh)) {
        ADD_FAILURE() << "no golden " << golden_path << "; got " << got_path;
        continue;
      }
      EXPECT_TRUE(gw == w / 2 && gh == h / 2 && golden == small) << "compare " << got_path << " with " << golden_path;
    }
  }
}

}  // namespace
