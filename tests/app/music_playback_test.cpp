/*
 * Checks the music clock, the end-of-track test and the shutdown, mostly with no usable sound
 * device, where playback time has to follow the wall clock. The fixture makes device setup fail,
 * and open() then loads a generated track of known length. The timing tests compare the reported
 * position with a steady clock, so they depend on the order in which the two are read. A last test
 * uses SDL's dummy driver to cover a library that did initialise.
 */
#include "app/music.h"

#include <bass.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <platform/testing.h>

namespace {

// A synthesised track that the build made for the tests ("0_5", "1_25" or "3" seconds).
std::vector<uint8_t> fixture_track(const std::string& seconds) {
  std::string path = std::string(QV_BINARY_DIR) + "/generated/music/fixtures/track_" + seconds + "s.ogg";
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void sleep_seconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Sound without an output device, as on a machine without audio hardware.
class MusicWithoutDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::reset();
    platform::testing::force_headless(true);
    // Has to be set before music_init: a driver name that does not exist makes opening the device
    // fail.
    setenv("SDL_AUDIODRIVER", "qv-no-such-driver", 1);
    music_init(nullptr);
  }
  void TearDown() override {
    // This also runs after a test that has already shut the music down, so both calls must cope
    // with having no stream.
    music_stop();
    music_shutdown();
    unsetenv("SDL_AUDIODRIVER");
  }
  // The record keeps the file for the stream's lifetime.
  void open(const std::string& seconds) {
    // Held in the fixture because the stream goes on reading from this buffer after open()
    // returns.
    file_ = fixture_track(seconds);
    music_open(file_.data(), static_cast<uint32_t>(file_.size()));
    ASSERT_NE(g_music_stream, 0u);
  }
  std::vector<uint8_t> file_;
};

TEST_F(MusicWithoutDevice, InitFailureShowsTheSoundBoxOnce) {
  // The box was logged by music_init in SetUp, after the log had been reset.
  std::vector<platform::testing::MessageBoxRecord> boxes = platform::testing::message_box_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Error: Can't initialise sound device. maybe BASS has screwed up.");
  EXPECT_EQ(boxes[0].caption, "Error");
}

TEST_F(MusicWithoutDevice, PositionAdvancesWithWallTime) {
  open("3");
  EXPECT_EQ(music_position_seconds(), 0.0f);  // not started
  // The clock is read before playback starts and again after the position is taken, so elapsed is
  // an upper bound for the position.
  double start = wall_seconds();
  music_play();
  EXPECT_TRUE(g_music_started && g_music_playing);
  sleep_seconds(0.2);
  float position = music_position_seconds();
  double elapsed = wall_seconds() - start;
  EXPECT_GE(position, 0.2f);
  EXPECT_LE(position, static_cast<float>(elapsed) + 0.001f);
}

TEST_F(MusicWithoutDevice, SecondPlayDoesNotRestart) {
  open("3");
  music_play();
  sleep_seconds(0.15);
  music_play();
  // A restart would have put the position back near 0, below the 0.15 seconds already played.
  EXPECT_GE(music_position_seconds(), 0.15f);
}

TEST_F(MusicWithoutDevice, FinishedFromOneSecondBeforeTheEnd) {
  open("1_25");
  music_play();
  // At the start 1.25 - 1 = 0.25 is still ahead of the position.
  EXPECT_FALSE(music_finished());
  double start = wall_seconds();
  while (!music_finished() && wall_seconds() - start < 5.0) sleep_seconds(0.002);
  // The end is reported from 1.25 - 1 = 0.25 seconds on; the upper bounds leave another quarter
  // second for scheduling delays. The five-second limit above keeps a stuck clock from hanging the
  // test.
  float position = music_position_seconds();
  double elapsed = wall_seconds() - start;
  EXPECT_TRUE(music_finished());
  EXPECT_GE(position, 0.25f);
  EXPECT_LT(position, 0.5f);
  EXPECT_LT(elapsed, 0.5);
}

TEST_F(MusicWithoutDevice, MusicShorterThanOneSecondIsFinishedAtOnce) {
  open("0_5");
  music_play();
  // 0.5 - 1 is negative, so even position 0 is past the threshold.
  EXPECT_TRUE(music_finished());
}

TEST_F(MusicWithoutDevice, StopFreezesTheClockAndClearsTheFlags) {
  open("3");
  music_play();
  sleep_seconds(0.05);
  music_stop();
  EXPECT_FALSE(g_music_started || g_music_playing);
  // Taken after the stop, so a second reading after the sleep must match it exactly.
  float stopped = music_position_seconds();
  sleep_seconds(0.05);
  EXPECT_EQ(music_position_seconds(), stopped);
}

TEST_F(MusicWithoutDevice, MalformedFileGivesNoStreamAndEndsTheRun) {
  std::vector<uint8_t> junk(4096, 0x4F);
  music_open(junk.data(), static_cast<uint32_t>(junk.size()));
  EXPECT_EQ(g_music_stream, 0u);
  music_play();
  // Both values are -1 for the missing stream: the first frame marks the end.
  EXPECT_EQ(music_position_seconds(), -1.0f);
  EXPECT_TRUE(music_finished());
}

TEST_F(MusicWithoutDevice, ShutdownFreesTheStreamAndTheLibrary) {
  open("3");
  // The handle is copied because the shutdown clears the global, and the old handle is needed to
  // show that the stream is gone.
  uint32_t stream = g_music_stream;
  music_shutdown();
  EXPECT_EQ(g_music_stream, 0u);
  EXPECT_EQ(BASS_StreamGetLength(stream), static_cast<QWORD>(-1));
}

TEST(MusicWithDummyOutput, ShutdownWithoutStreamStillFreesTheLibrary) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // With a stream left open, the shutdown path under test would not be the one without a stream.
  ASSERT_EQ(g_music_stream, 0u);
  music_init(nullptr);
  music_shutdown();
  // Only a freed library can be initialised again.
  EXPECT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
  // Balances the test's own BASS_Init, so the library is not left initialised for later tests.
  BASS_Free();
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
