// The moments of the production whose frames are checked against golden images, and how
// those images are named and kept: at half size, each pixel the rounded mean of a 2 x 2
// block of the 640 x 480 frame, so the repository holds them small. Every end-to-end test
// of the production's frames takes its times from here.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Intro titles, the hall's shots, the garden through its glow target, the lattice in four
// views, the scatter's plaza (low between the spires, then from the crane), the outro's words.
inline const std::vector<double>& production_moments() {
  static const std::vector<double> moments = {10.0, 20.0, 34.0, 60.0, 66.0, 94.0, 100.0, 111.2, 124.0};
  return moments;
}

inline std::string frame_name(double t) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%07.3f.png", t);
  return name;
}

inline std::string golden_frame_path(double t) {
  return std::string(QV_SOURCE_DIR) + "/tests/e2e/golden/production_" + frame_name(t);
}

// Pixels 0x..RRGGBB (the top byte is ignored).
inline std::vector<uint32_t> half_size(const std::vector<uint32_t>& p, int w, int h) {
  std::vector<uint32_t> out;
  for (int y = 0; y + 1 < h; y += 2) {
    for (int x = 0; x + 1 < w; x += 2) {
      const uint32_t q[4] = {p[y * w + x], p[y * w + x + 1], p[(y + 1) * w + x], p[(y + 1) * w + x + 1]};
      uint32_t c = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        uint32_t sum = 2;
        for (uint32_t v : q) sum += (v >> shift) & 0xFF;
        c |= (sum / 4) << shift;
      }
      out.push_back(c);
    }
  }
  return out;
}
