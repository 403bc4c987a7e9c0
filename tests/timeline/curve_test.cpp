// Curve evaluation against values worked out by hand in single precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "pack/pack_alloc.h"
#include "timeline/curve.h"

namespace {

struct Key {
  float time;
  uint32_t type;
  float value;
  float tension = 0, continuity = 0, bias = 0;
};

// A curve laid out as the loader lays it out; channel c of a key holds (c + 1) times
// the key's value.
class TestCurve {
 public:
  TestCurve(const std::vector<Key>& keys, uint32_t mode, uint32_t dimension = 1) : curve_(std::make_unique<Curve>()) {
    std::memset(curve_.get(), 0, sizeof(Curve));
    curve_->dimension = dimension;
    curve_->key_count = static_cast<uint32_t>(keys.size());
    curve_->after_end_mode = mode;
    curve_->alloc_keys();
    for (uint32_t k = 0; k < keys.size(); ++k) {
      curve_->keys[k] = CurveKey{keys[k].time, keys[k].type, keys[k].tension, keys[k].continuity, keys[k].bias};
      for (uint32_t c = 0; c < dimension; ++c) curve_->key_value_row(k)[c] = keys[k].value * static_cast<float>(c + 1);
    }
  }
  ~TestCurve() { pack_release_allocations(); }
  float at(float x) { return curve_->evaluate(x)[0]; }
  Curve& curve() { return *curve_; }

 private:
  std::unique_ptr<Curve> curve_;
};

constexpr uint32_t TCB = CURVE_KEY_TCB, LIN = CURVE_KEY_LINEAR, STEP = CURVE_KEY_STEP;

struct Case {
  const char* name;
  std::vector<Key> keys;
  uint32_t mode;
  float x;
  float expected;
};

TEST(Curve, EvaluatesEveryInterpolationAndAfterEndRule) {
  const std::vector<Key> line = {{1, LIN, 0}, {3, LIN, 10}};
  const std::vector<Key> squares = {{0, TCB, 0}, {1, TCB, 1}, {2, TCB, 4}, {3, TCB, 9}};
  const std::vector<Key> three = {{0, LIN, 0}, {1, LIN, 10}, {2, LIN, 30}};
  const std::vector<Key> ping = {{1, LIN, 0}, {3, LIN, 20}};
  const std::vector<Key> unit = {{0, LIN, 0}, {1, LIN, 10}};
  const Case cases[] = {
      {"no keys", {}, 1, 0.5f, 0.0f},
      {"one key before", {{2, TCB, 7}}, 0, -5.0f, 7.0f},
      {"one key after, zero rule not applied", {{2, TCB, 7}}, 0, 50.0f, 7.0f},
      {"before the first key", line, 1, 0.0f, 0.0f},
      {"NaN time takes the first key", line, 1, NAN, 0.0f},
      {"on the first key", line, 1, 1.0f, 0.0f},
      {"on the last key, zero", line, 0, 3.0f, 10.0f},
      {"on the last key, hold", line, 1, 3.0f, 10.0f},
      {"on the last key, repeat", line, 2, 3.0f, 10.0f},
      {"on the last key, ping-pong", line, 3, 3.0f, 10.0f},
      {"on the last key, repeat with offset", line, 4, 3.0f, 10.0f},
      {"on the last key, extrapolate", line, 5, 3.0f, 10.0f},
      {"linear middle", line, 1, 2.0f, 5.0f},
      {"step before its key", {{1, LIN, 0}, {3, STEP, 10}}, 1, 2.9f, 0.0f},
      {"step on its key", {{1, LIN, 0}, {3, STEP, 10}}, 1, 3.0f, 10.0f},
      {"inner key", three, 1, 1.0f, 10.0f},
      {"zero after the end", line, 0, 3.5f, 0.0f},
      {"hold after the end", line, 1, 99.0f, 10.0f},
      {"repeat 2.5 is 0.5", three, 2, 2.5f, 5.0f},
      {"repeat 4 is 0", three, 2, 4.0f, 0.0f},
      {"ping-pong 4 mirrors to 2", ping, 3, 4.0f, 10.0f},
      {"ping-pong 3.5 mirrors to 2.5", ping, 3, 3.5f, 15.0f},
      {"ping-pong 5.5, even period", ping, 3, 5.5f, 5.0f},
      {"repeat with offset 2.25", unit, 4, 2.25f, 22.5f},
      {"repeat with offset at a period start", unit, 4, 2.0f, 20.0f},
      {"repeat with offset on an inner key", {{0, LIN, 0}, {0.5f, LIN, 4}, {1, LIN, 10}}, 4, 1.5f, 14.0f},
      {"extrapolate a linear last key", unit, 5, 3.0f, 30.0f},
      {"extrapolate a step last key holds", {{0, LIN, 0}, {1, STEP, 10}}, 5, 3.0f, 10.0f},
      {"extrapolate a TCB last key", {{0, TCB, 0}, {1, TCB, 10}}, 5, 1.5f, 15.0f},
      {"extrapolate with the last two keys at one time holds", {{0, LIN, 0}, {1, LIN, 5}, {1, LIN, 10}}, 5, 2.0f,
       10.0f},
      // Catmull-Rom through x^2 reproduces it: tangents 2 and 4 on [1, 2].
      {"Catmull-Rom at u 0.5", squares, 1, 1.5f, 2.25f},
      {"Catmull-Rom at u 0.25", squares, 1, 1.25f, 1.5625f},
      // No key before the first: out tangent 1, in tangent (1 + 3) * 1/2 = 2.
      {"Catmull-Rom first segment", squares, 1, 0.5f, 0.375f},
      // In tangent (1 - 0)(1 - 0)(1 + 0.5) * 10 = 15.
      {"bias", {{0, TCB, 0}, {1, TCB, 10, 0, 0, 0.5f}}, 1, 0.5f, 4.375f},
      {"tension 1 gives flat tangents", {{0, TCB, 0, 1}, {1, TCB, 10, 1}}, 1, 0.25f, 1.5625f},
      // Out tangent of the middle key: (0.5 * 4 + 1.5 * 2) * 1/2 = 2.5; in tangent 4.
      {"continuity", {{0, TCB, 0}, {1, TCB, 2, 0, 0.5f}, {2, TCB, 6}}, 1, 1.5f, 3.8125f},
      // Uneven spacing: out tangent (4 + 1) * (2 / 3), in tangent 4.
      {"uneven spacing", {{0, TCB, 0}, {1, TCB, 1}, {3, TCB, 5}}, 1, 2.0f,
       0.5f * 1.0f + 0.125f * (5.0f * (2.0f / 3.0f)) + 0.5f * 5.0f + -0.125f * 4.0f},
      // TCB after a linear key leaves along the chord (30 - 0) * 1 / 2 = 15; in tangent 20.
      {"TCB after a linear key", {{0, LIN, 0}, {1, LIN, 10}, {2, TCB, 30}}, 1, 1.5f, 19.375f},
      {"TCB after a step key leaves flat", {{0, LIN, 0}, {1, STEP, 10}, {2, TCB, 30}}, 1, 1.5f, 17.5f},
  };
  for (const Case& c : cases) {
    TestCurve curve(c.keys, c.mode);
    const float got = curve.at(c.x);
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(Curve, ChannelsEvaluateTogetherAndOffsetsResetEachTime) {
  TestCurve curve({{0, LIN, 0}, {1, LIN, 10}}, CURVE_AFTER_END_REPEAT_OFFSET, 3);
  const float* v = curve.curve().evaluate(2.5f);
  EXPECT_EQ(v[0], 25.0f);
  EXPECT_EQ(v[1], 50.0f);
  EXPECT_EQ(v[2], 75.0f);
  EXPECT_EQ(curve.curve().offsets[2], 60.0f);
  v = curve.curve().evaluate(0.5f);
  EXPECT_EQ(v[2], 15.0f);
  EXPECT_EQ(curve.curve().offsets[0], 0.0f);
  EXPECT_EQ(curve.curve().offsets[2], 0.0f);
}

// The mirrored time can come out a rounding step past the last key; the search stays
// on the last segment and the result stays next to the last key's value.
TEST(Curve, PingPongRoundingPastTheLastKeyStaysOnTheLastSegment) {
  struct Overshoot {
    float first, last, x;
  };
  const Overshoot cases[] = {{0.1f, 0.2f, 0.4f}, {0.1f, 0.2f, 1.0f}, {0.1f, 0.2f, 2.2f},
                             {0.1f, 0.2f, 3.0f}, {0.1f, 3.4f, 109.0f}};
  for (const Overshoot& c : cases) {
    // The mirrored time the rule computes lies beyond the last key.
    int32_t cycles = 0;
    const float wrapped = wrap_time(&cycles, c.x, c.first, c.last);
    ASSERT_EQ(cycles & 1, 1) << c.x;
    ASSERT_GT(c.first + c.last - wrapped, c.last) << c.x;

    TestCurve curve({{c.first, LIN, 0}, {c.last, LIN, 1}}, CURVE_AFTER_END_PING_PONG);
    const float got = curve.at(c.x);
    EXPECT_NEAR(got, 1.0f, 1e-5f) << c.x;
  }
}

TEST(Curve, WrapTimeFoldsIntoTheKeyRange) {
  int32_t cycles = -1;
  EXPECT_EQ(wrap_time(&cycles, 5.0f, 2.0f, 2.0f), 2.0f) << "a zero period gives the first time";
  EXPECT_EQ(cycles, 0);
  EXPECT_EQ(wrap_time(&cycles, 7.5f, 1.0f, 3.0f), 1.5f);
  EXPECT_EQ(cycles, 3);
  EXPECT_EQ(wrap_time(nullptr, 3.0f, 1.0f, 3.0f), 1.0f);
  // Times too large for an integer count keep a defined count.
  wrap_time(&cycles, 3e38f, 0.0f, 1e-30f);
  EXPECT_EQ(cycles, INT32_MIN);
}

TEST(Curve, TangentsFollowTheirOwnKeysType) {
  TestCurve curve({{0, LIN, 0}, {1, LIN, 10}, {3, TCB, 40}}, 1);
  const Curve& c = curve.curve();
  // Linear with a neighbour on each side: the chord scaled to the segment.
  EXPECT_EQ(tangent_out(c, 1, 0), (40.0f - 0.0f) * 2.0f / 3.0f);
  EXPECT_EQ(tangent_in(c, 1, 0), (40.0f - 0.0f) * 1.0f / 3.0f);
  // Without the outer neighbour the chord of the segment itself.
  EXPECT_EQ(tangent_out(c, 0, 0), 10.0f);
  EXPECT_EQ(tangent_in(c, 2, 0), 30.0f);
  curve.curve().keys[1].type = STEP;
  EXPECT_EQ(tangent_out(c, 1, 0), 0.0f);
  EXPECT_EQ(tangent_in(c, 1, 0), 0.0f);
}

}  // namespace
