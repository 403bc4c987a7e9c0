/*
 * Renders notes into a Mix and adds the echo. render_note picks the voice for the instrument; the
 * voice computes its samples from the time since the note's start, and put adds them to the dry
 * and send buffers, so overlapping notes sum. Oscillators, filters and noise are local to one
 * note. apply_echo must run once, after the last note, because it reads the send buffer and
 * returns it to the dry one.
 */
#include "tools/music_synth/voices.h"

#include <algorithm>
#include <cmath>

namespace music_synth {
namespace {

constexpr float TWO_PI = 6.28318531f;

// A noise source seeded by the note's start, so every hit of a drum differs a little
// but a build always makes the same samples.
struct Noise {
  uint32_t state;
  // The | 1 keeps the seed from being 0, a state that the shifts and xors would never leave.
  explicit Noise(uint64_t seed) : state(static_cast<uint32_t>(seed * 2654435761u) | 1u) {}
  float next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) * (2.0f / 4294967296.0f) - 1.0f;
  }
};

// One-pole low-pass; the coefficient from a cut-off in Hz.
struct LowPass {
  float y = 0.0f;
  float run(float x, float a) { return y += a * (x - y); }
  static float coefficient(float hz, uint32_t rate) {
    return 1.0f - std::exp(-TWO_PI * std::min(hz, 0.45f * static_cast<float>(rate)) / static_cast<float>(rate));
  }
};

// A sawtooth from -1 to 1 with its jump smoothed (polyBLEP), so high notes alias little.
struct Saw {
  float phase = 0.0f;
  float run(float step) {
    phase += step;
    if (phase >= 1.0f) phase -= 1.0f;
    float v = 2.0f * phase - 1.0f;
    // step is the part of a cycle covered per sample. Within one step on either side of the jump a
    // parabola is subtracted that brings both ends to 0 there: -1 + 1 just after it, 1 - 1 just
    // before it.
    if (phase < step) {
      float t = phase / step;
      v -= t + t - t * t - 1.0f;
    } else if (phase > 1.0f - step) {
      float t = (phase - 1.0f) / step;
      v -= t * t + t + t + 1.0f;
    }
    return v;
  }
};

// Attack, hold for the note's length, then an exponential release.
float envelope(float t, float held, float attack, float release) {
  // held has to exceed attack for the level to reach 1 without a jump. At 300 beats per minute,
  // the fastest allowed, a step is 50 ms and a bar 0.8 s, above the attacks of the voices that use
  // them.
  if (t < attack) return t / attack;
  if (t < held) return 1.0f;
  return std::exp(-(t - held) / release);
}

void put(Mix* mix, uint64_t frame, float value, float pan, float send) {
  // Voices run on past the end of the track and rely on this to drop the rest.
  if (frame >= mix->frames()) return;
  // Square roots keep the power equal wherever the note is panned: 0 is left, 1 is right, and 0.5
  // gives 0.707 on each side.
  float left = value * std::sqrt(1.0f - pan), right = value * std::sqrt(pan);
  // The sent share is taken out of dry here; apply_echo puts it back, so the direct sound is
  // complete only after that call.
  mix->dry[2 * frame] += left * (1.0f - send);
  mix->dry[2 * frame + 1] += right * (1.0f - send);
  mix->send[2 * frame] += left * send;
  mix->send[2 * frame + 1] += right * send;
}

void kick(const Note& n, Mix* mix) {
  const float dt = 1.0f / static_cast<float>(mix->rate);
  const uint32_t frames = static_cast<uint32_t>(0.45f * static_cast<float>(mix->rate));
  Noise noise(n.start);
  float phase = 0.0f;
  for (uint32_t i = 0; i < frames; ++i) {
    float t = static_cast<float>(i) * dt;
    float hz = 44.0f + 120.0f * std::exp(-t * 32.0f);
    // The pitch falls from 164 Hz towards 44 Hz, so the phase is summed frame by frame; the sine
    // of hz * t would not follow a changing pitch.
    phase += hz * dt;
    if (phase >= 1.0f) phase -= 1.0f;
    float body = std::sin(TWO_PI * phase) * std::exp(-t * 6.5f) * std::min(1.0f, t * 500.0f);
    float click = noise.next() * std::exp(-t * 400.0f) * 0.25f;
    put(mix, n.start + i, (body + click) * 0.8f * n.level, 0.5f, 0.0f);
  }
}

void snare(const Note& n, Mix* mix) {
  const float dt = 1.0f / static_cast<float>(mix->rate);
  const uint32_t frames = static_cast<uint32_t>(0.3f * static_cast<float>(mix->rate));
  Noise noise(n.start);
  LowPass low, band;
  const float a_low = LowPass::coefficient(6000.0f, mix->rate), a_band = LowPass::coefficient(900.0f, mix->rate);
  for (uint32_t i = 0; i < frames; ++i) {
    float t = static_cast<float>(i) * dt;
    float tone = std::sin(TWO_PI * 185.0f * t) * std::exp(-t * 28.0f) * 0.4f;
    float x = low.run(noise.next(), a_low);
    // Subtracting the 900 Hz low-pass from the 6000 Hz one leaves mainly the noise between them.
    float crack = (x - band.run(x, a_band)) * std::exp(-t * 15.0f) * 0.9f;
    put(mix, n.start + i, (tone + crack) * 0.55f * n.level, 0.48f, 0.15f);
  }
}

void hat(const Note& n, Mix* mix) {
  const float dt = 1.0f / static_cast<float>(mix->rate);
  const uint32_t frames = static_cast<uint32_t>(0.09f * static_cast<float>(mix->rate));
  Noise noise(n.start);
  LowPass low;
  const float a = LowPass::coefficient(7000.0f, mix->rate);
  for (uint32_t i = 0; i < frames; ++i) {
    float t = static_cast<float>(i) * dt;
    float x = noise.next();
    float high = x - low.run(x, a);
    put(mix, n.start + i, high * std::exp(-t * 60.0f) * 0.22f * n.level, 0.62f, 0.1f);
  }
}

void bass(const Note& n, Mix* mix) {
  const float rate = static_cast<float>(mix->rate), dt = 1.0f / rate;
  const float held = static_cast<float>(n.length) * dt;
  // The tail is four release times of 0.03 s, after which the level is exp(-4), about 0.02.
  const uint32_t frames = n.length + static_cast<uint32_t>(0.12f * rate);
  Saw a, b;
  LowPass filter, filter2;
  float sub = 0.0f;
  for (uint32_t i = 0; i < frames; ++i) {
    float t = static_cast<float>(i) * dt;
    float cutoff = 180.0f + 1400.0f * std::exp(-t * 14.0f);
    float k = LowPass::coefficient(cutoff, mix->rate);
    float x = 0.5f * (a.run(n.hz * dt) + b.run(n.hz * 1.006f * dt));
    sub += n.hz * dt;
    if (sub >= 1.0f) sub -= 1.0f;
    // The sine at the note's own pitch bypasses the filters, so the low end stays when the cut-off
    // closes from 1580 Hz towards 180 Hz.
    float y = filter2.run(filter.run(x, k), k) + 0.5f * std::sin(TWO_PI * sub);
    float env = envelope(t, held, 0.004f, 0.03f) * (0.7f + 0.3f * std::exp(-t * 8.0f));
    put(mix, n.start + i, y * env * 0.42f * n.level, 0.5f, 0.0f);
  }
}

void pad(const Note& n, Mix* mix) {
  const float rate = static_cast<float>(mix->rate), dt = 1.0f / rate;
  const float held = static_cast<float>(n.length) * dt;
  const uint32_t frames = n.length + static_cast<uint32_t>(2.5f * rate);
  Saw left, right;
  LowPass fl, fr, fl2, fr2;
  const float k = LowPass::coefficient(1100.0f, mix->rate);
  // Starts the two sides out of step; with the detuning below, 0.3% down and up, this keeps left
  // and right different.
  left.phase = 0.37f;
  for (uint32_t i = 0; i < frames; ++i) {
    float t = static_cast<float>(i) * dt;
    float env = envelope(t, held, 0.35f, 0.5f) * 0.075f * n.level;
    float l = fl2.run(fl.run(left.run(n.hz * 0.997f * dt), k), k) * env;
    float r = fr2.run(fr.run(right.run(n.hz * 1.003f * dt), k), k) * env;
    put(mix, n.start + i, l, 0.15f, 0.3f);
    put(mix, n.start + i, r, 0.85f, 0.3f);
  }
}

void arp(const Note& n, Mix* mix) {
  const float rate = static_cast<float>(mix->rate), dt = 1.0f / rate;
  const uint32_t frames = static_cast<uint32_t>(0.3f * rate);
  LowPass filter;
  const float k = LowPass::coefficient(3200.0f, mix->rate);
  float phase = 0.0f;
  for (uint32_t i = 0; i < frames; ++i) {
    float t = static_cast<float>(i) * dt;
    phase += n.hz * dt;
    if (phase >= 1.0f) phase -= 1.0f;
    // High for 0.3 of the cycle and low for 0.7: 0.3 * 1 - 0.7 * 0.43 is about 0, so the pulse has
    // almost no constant offset.
    float pulse = phase < 0.3f ? 1.0f : -0.43f;
    float y = filter.run(pulse, k) * std::exp(-t * 14.0f) * std::min(1.0f, t * 800.0f);
    put(mix, n.start + i, y * 0.16f * n.level, n.pan, 0.45f);
  }
}

void lead(const Note& n, Mix* mix) {
  const float rate = static_cast<float>(mix->rate), dt = 1.0f / rate;
  const float held = static_cast<float>(n.length) * dt;
  const uint32_t frames = n.length + static_cast<uint32_t>(0.5f * rate);
  Saw saw;
  LowPass filter, filter2;
  const float k = LowPass::coefficient(2600.0f, mix->rate);
  float square_phase = 0.0f;
  for (uint32_t i = 0; i < frames; ++i) {
    float t = static_cast<float>(i) * dt;
    // Vibrato of 0.4% at 5.5 Hz, growing over the first quarter second; the saw and the square
    // take the same step and so stay in tune.
    float vibrato = 1.0f + 0.004f * std::min(1.0f, t * 4.0f) * std::sin(TWO_PI * 5.5f * t);
    float step = n.hz * vibrato * dt;
    square_phase += step;
    if (square_phase >= 1.0f) square_phase -= 1.0f;
    float x = 0.6f * saw.run(step) + 0.4f * (square_phase < 0.5f ? 1.0f : -1.0f);
    float y = filter2.run(filter.run(x, k), k);
    put(mix, n.start + i, y * envelope(t, held, 0.012f, 0.09f) * 0.17f * n.level, 0.55f, 0.35f);
  }
}

}  // namespace

Mix::Mix(uint64_t frames, uint32_t r) : rate(r), dry(frames * 2, 0.0f), send(frames * 2, 0.0f) {}

void render_note(const Note& note, Mix* mix) {
  switch (note.instrument) {
    case Instrument::Kick: return kick(note, mix);
    case Instrument::Snare: return snare(note, mix);
    case Instrument::Hat: return hat(note, mix);
    case Instrument::Bass: return bass(note, mix);
    case Instrument::Pad: return pad(note, mix);
    case Instrument::Arp: return arp(note, mix);
    case Instrument::Lead: return lead(note, mix);
  }
}

void apply_echo(Mix* mix, float delay_seconds, float feedback) {
  const uint64_t delay = static_cast<uint64_t>(delay_seconds * static_cast<float>(mix->rate));
  const uint64_t frames = mix->frames();
  std::vector<float> echo(frames * 2, 0.0f);
  LowPass tone_l, tone_r;
  const float k = LowPass::coefficient(2500.0f, mix->rate);
  for (uint64_t i = 0; i < frames; ++i) {
    float in_l = mix->send[2 * i], in_r = mix->send[2 * i + 1];
    // Frames go forward in time because each reads the echo written delay frames earlier; before
    // that there is none.
    float back_l = i >= delay ? echo[2 * (i - delay)] : 0.0f;
    float back_r = i >= delay ? echo[2 * (i - delay) + 1] : 0.0f;
    // Ping-pong: each repeat crosses to the other side.
    echo[2 * i] = tone_l.run(in_r + back_r * feedback, k);
    // Feedback must stay below 1 for the repeats to die away: at 0.38 they fall to 0.38, 0.14 and
    // 0.055, and the low-pass dulls them further each time.
    echo[2 * i + 1] = tone_r.run(in_l + back_l * feedback, k);
    mix->dry[2 * i] += in_l + 0.5f * echo[2 * i];
    mix->dry[2 * i + 1] += in_r + 0.5f * echo[2 * i + 1];
  }
}

}  // namespace music_synth
