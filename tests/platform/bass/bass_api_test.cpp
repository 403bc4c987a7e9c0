/*
 * Drives the BASS C interface from outside with small Ogg Vorbis files built in memory, checking
 * lengths, positions, conversions and failure results. A stream is created, played and then polled
 * for its position. That position is tested under several sources of time: no opened device, the
 * silent device, a virtual clock moved by presented frames, and SDL's dummy output. The library
 * and the SDL_AUDIODRIVER variable are shared by the whole process, so the variable is set before
 * BASS_Init and the fixture resets both after each test.
 */
#include <bass.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <platform/present_target.h>
#include <platform/testing.h>

#include "tests/platform/bass/ogg_fixture.h"

namespace {

// Each test starts with the library closed and leaves it closed.
class BassApi : public ::testing::Test {
 protected:
  // Runs even when a failed ASSERT ends the test early. The result of BASS_Free is ignored because
  // some tests never open the library and others have already closed it.
  void TearDown() override {
    BASS_Free();
    unsetenv("SDL_AUDIODRIVER");
  }
  // No output device: SDL is pointed at a driver that does not exist.
  static void init_without_device() {
    // The last argument 1 overwrites a value inherited from the environment, so a real driver
    // chosen there cannot make the init succeed.
    setenv("SDL_AUDIODRIVER", "qv-no-such-driver", 1);
    ASSERT_FALSE(BASS_Init(-1, 44100, 0, nullptr));
  }
};

// sleep_for waits at least this long but may wait longer, so upper limits in the tests come from
// measured time or leave a wide margin.
void sleep_seconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// Lengths count bytes of decoded 16-bit PCM, not of the Ogg file: 44100 frames * 2 channels * 2
// bytes = 176400, and 11025 mono frames * 2 bytes = 22050. The seconds are 1, 0.5 and 0.25, which
// a float holds exactly, so plain equality works. BASS_Init is not called: creating and measuring
// a stream must work without it.
TEST_F(BassApi, LengthAndSecondsFollowTheDecodedFormat) {
  struct Case {
    uint32_t rate, channels, frames;
    QWORD bytes;
    float seconds;
  };
  for (Case c : {Case{44100, 2, 44100, 176400, 1.0f}, Case{22050, 1, 11025, 22050, 0.5f},
                 Case{48000, 2, 12000, 48000, 0.25f}}) {
    std::vector<uint8_t> ogg = bass_test::sine_ogg(c.rate, c.channels, c.frames);
    HSTREAM s = BASS_StreamCreateFile(TRUE, ogg.data(), 0, ogg.size(), BASS_STREAM_PRESCAN);
    ASSERT_NE(s, 0u);
    EXPECT_EQ(BASS_StreamGetLength(s), c.bytes);
    EXPECT_EQ(BASS_ChannelBytes2Seconds(s, BASS_StreamGetLength(s)), c.seconds);
    EXPECT_EQ(BASS_ChannelBytes2Seconds(s, 0), 0.0f);
    EXPECT_EQ(BASS_ChannelGetPosition(s), 0u);  // not playing yet
    EXPECT_TRUE(BASS_StreamFree(s));
  }
}

// One second is 44100 * 4 = 176400 bytes. The stream holds just 1000 frames, so 120 s also shows
// that the conversion uses the format alone and is not clamped to the length. Near 119 a float
// step is about 0.0000076 s, so a single frame of 0.0000227 s still shows as about three steps.
TEST_F(BassApi, BytesToSecondsIsComputedInDoubleThenRounded) {
  std::vector<uint8_t> ogg = bass_test::sine_ogg(44100, 2, 1000);
  HSTREAM s = BASS_StreamCreateFile(TRUE, ogg.data(), 0, ogg.size(), 0);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(BASS_ChannelBytes2Seconds(s, 4), static_cast<float>(4.0 / 176400.0));
  EXPECT_EQ(BASS_ChannelBytes2Seconds(s, 176400ull * 120), 120.0f);
  EXPECT_EQ(BASS_ChannelBytes2Seconds(s, 176400ull * 119 + 4), static_cast<float>(119.0 + 4.0 / 176400.0));
}

TEST_F(BassApi, InvalidHandlesReportMinusOne) {
  std::vector<uint8_t> ogg = bass_test::sine_ogg(44100, 2, 1000);
  HSTREAM freed = BASS_StreamCreateFile(TRUE, ogg.data(), 0, ogg.size(), 0);
  ASSERT_TRUE(BASS_StreamFree(freed));
  // Covers the failure value of stream creation, a handle that was valid until freed, and a number
  // this test was never given.
  for (DWORD handle : {DWORD{0}, freed, DWORD{0xDEAD}}) {
    // A failed position is all bits set rather than 0, because 0 is a valid position for a stream
    // that has not started.
    EXPECT_EQ(BASS_ChannelGetPosition(handle), static_cast<QWORD>(-1));
    EXPECT_EQ(BASS_StreamGetLength(handle), static_cast<QWORD>(-1));
    EXPECT_EQ(BASS_ChannelBytes2Seconds(handle, 1000), -1.0f);
    EXPECT_FALSE(BASS_StreamPlay(handle, TRUE, 0));
    EXPECT_FALSE(BASS_ChannelStop(handle));
    EXPECT_FALSE(BASS_StreamFree(handle));
  }
}

TEST_F(BassApi, MalformedDataGivesNoStream) {
  std::vector<uint8_t> ogg = bass_test::sine_ogg(44100, 2, 3000);
  std::vector<uint8_t> junk(5000, 0x55);
  EXPECT_EQ(BASS_StreamCreateFile(TRUE, junk.data(), 0, junk.size(), BASS_STREAM_PRESCAN), 0u);
  // The buffer is intact; the length argument of 100 is what cuts the file short, so the decoder
  // must stop at the length it is given.
  EXPECT_EQ(BASS_StreamCreateFile(TRUE, ogg.data(), 0, 100, BASS_STREAM_PRESCAN), 0u);  // truncated
  EXPECT_EQ(BASS_StreamCreateFile(TRUE, ogg.data(), 0, 0, 0), 0u);
  EXPECT_EQ(BASS_StreamCreateFile(TRUE, nullptr, 0, 1000, 0), 0u);
  EXPECT_EQ(BASS_StreamCreateFile(FALSE, "music.ogg", 0, 0, 0), 0u);  // files are not read
}

TEST_F(BassApi, MemoryFileAtAnOffsetWithZeroPadding) {
  std::vector<uint8_t> ogg = bass_test::sine_ogg(44100, 2, 4410);
  // 16 bytes before the file, and 300 zero bytes after it: a pack's buffer may be larger.
  std::vector<uint8_t> buffer(16 + ogg.size() + 300, 0);
  // The prefix is not zero and not an Ogg page, so reading from the buffer's start instead of the
  // offset would not meet the file's first page.
  std::fill(buffer.begin(), buffer.begin() + 16, 0xEE);
  std::copy(ogg.begin(), ogg.end(), buffer.begin() + 16);
  // The length counts from the offset, so it takes in the file and the 300 zero bytes. The padding
  // must add no frames: the result stays 4410 * 4 = 17640 bytes.
  HSTREAM s = BASS_StreamCreateFile(TRUE, buffer.data(), 16, buffer.size() - 16, 0);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(BASS_StreamGetLength(s), 4410u * 4);
}

TEST_F(BassApi, WithoutDeviceThePositionFollowsTheClock) {
  init_without_device();
  std::vector<uint8_t> ogg = bass_test::sine_ogg(44100, 2, 44100 / 2);
  HSTREAM s = BASS_StreamCreateFile(TRUE, ogg.data(), 0, ogg.size(), BASS_STREAM_PRESCAN);
  ASSERT_NE(s, 0u);
  BASS_Start();
  // Read before play, so that elapsed covers at least the time the stream has run and can serve as
  // an upper limit for its position.
  double start = platform::clock_seconds();
  ASSERT_TRUE(BASS_StreamPlay(s, TRUE, 0));
  sleep_seconds(0.1);
  float position = BASS_ChannelBytes2Seconds(s, BASS_ChannelGetPosition(s));
  double elapsed = platform::clock_seconds() - start;
  // 0.1 s is exactly 4410 frames, so rounding down to whole frames does not push the position
  // below this limit.
  EXPECT_GE(position, 0.1f);
  EXPECT_LE(position, static_cast<float>(elapsed) + 0.001f);
  EXPECT_EQ(BASS_ChannelGetPosition(s) % 4, 0u);  // whole frames

  sleep_seconds(0.5);  // beyond the 0.5 s stream: the position stays at the length
  EXPECT_EQ(BASS_ChannelGetPosition(s), BASS_StreamGetLength(s));

  ASSERT_TRUE(BASS_StreamPlay(s, TRUE, 0));  // flush: from the start again
  // Without the restart the position would still be at the 0.5 s end, far above this limit.
  EXPECT_LT(BASS_ChannelBytes2Seconds(s, BASS_ChannelGetPosition(s)), 0.05f);
  BASS_ChannelStop(s);
  QWORD stopped = BASS_ChannelGetPosition(s);
  // A stream still running would move by about 2205 frames in this time.
  sleep_seconds(0.05);
  EXPECT_EQ(BASS_ChannelGetPosition(s), stopped);
}

TEST_F(BassApi, DeviceZeroIsTheSilentDevice) {
  ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr));
  // The refused second call must leave the first one in force, since the stream below still plays.
  EXPECT_FALSE(BASS_Init(0, 44100, 0, nullptr));  // already initialised
  std::vector<uint8_t> ogg = bass_test::sine_ogg(44100, 2, 44100);
  HSTREAM s = BASS_StreamCreateFile(TRUE, ogg.data(), 0, ogg.size(), 0);
  ASSERT_TRUE(BASS_StreamPlay(s, TRUE, 0));
  sleep_seconds(0.05);
  EXPECT_GT(BASS_ChannelGetPosition(s), 0u);
}

TEST_F(BassApi, OnTheVirtualClockStreamsFollowThePresentedFramesWithoutOutput) {
  // A working output exists, but the test clock takes precedence over it.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // Each presented frame moves the clock by 0.25 s, so the positions below are exact and do not
  // depend on the machine's speed.
  platform::testing::use_virtual_clock(0.25);
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
  std::vector<uint8_t> ogg = bass_test::sine_ogg(44100, 2, 44100);
  HSTREAM s = BASS_StreamCreateFile(TRUE, ogg.data(), 0, ogg.size(), BASS_STREAM_PRESCAN);
  ASSERT_NE(s, 0u);
  BASS_Start();
  ASSERT_TRUE(BASS_StreamPlay(s, TRUE, 0));
  sleep_seconds(0.05);  // wall time passing moves nothing
  EXPECT_EQ(BASS_ChannelGetPosition(s), 0u);
  const uint32_t pixel = 0;
  platform::present_frame(nullptr, &pixel, 1, 1, false);
  platform::present_frame(nullptr, &pixel, 1, 1, false);
  EXPECT_EQ(BASS_ChannelGetPosition(s), QWORD{44100 / 2} * 4);  // half a second of stereo 16-bit frames
  // Four more frames bring the clock to 1.5 s, past the end of the 1 s stream.
  for (int i = 0; i < 4; ++i) platform::present_frame(nullptr, &pixel, 1, 1, false);
  EXPECT_EQ(BASS_ChannelGetPosition(s), BASS_StreamGetLength(s));  // clamped to the length
  // TearDown does not touch the clock, so the test puts it back for those that follow.
  platform::testing::use_wall_clock();
}

TEST_F(BassApi, DummyOutputPlaysAndReportsAHeldBackPosition) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
  std::vector<uint8_t> ogg = bass_test::sine_ogg(44100, 2, 44100);
  HSTREAM s = BASS_StreamCreateFile(TRUE, ogg.data(), 0, ogg.size(), BASS_STREAM_PRESCAN);
  ASSERT_NE(s, 0u);
  BASS_Start();
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(BASS_StreamPlay(s, TRUE, 0));
  QWORD last = 0;
  // Thirty waits of 10 ms take at least 0.3 s, which leaves room for the output's latency before
  // the 0.1 s lower limit below.
  for (int i = 0; i < 30; ++i) {  // the position never goes back
    sleep_seconds(0.01);
    QWORD now = BASS_ChannelGetPosition(s);
    EXPECT_GE(now, last);
    last = now;
  }
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  float position = BASS_ChannelBytes2Seconds(s, last);
  EXPECT_GT(position, 0.1f);
  EXPECT_LT(position, static_cast<float>(elapsed));  // held back by one buffer of latency
  EXPECT_TRUE(BASS_ChannelStop(s));
  EXPECT_TRUE(BASS_Free());
  EXPECT_EQ(BASS_ChannelGetPosition(s), static_cast<QWORD>(-1));  // freed with the library
}

TEST_F(BassApi, FreeWithoutStreamsAndTwice) {
  ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr));
  EXPECT_TRUE(BASS_Free());
  // With nothing left open the call reports failure. TearDown then calls it once more and ignores
  // the result.
  EXPECT_FALSE(BASS_Free());
}

}  // namespace
