// Compares an image of 0x00RRGGBB pixels with a golden PNG, exactly; on a mismatch, or
// without a golden, writes what it got as a PNG for a person to look at.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "png_file.h"

inline void expect_golden_image(const std::vector<uint32_t>& pixels, int width, int height,
                                const std::string& golden_path, const std::string& got_path) {
  std::vector<uint32_t> rgb(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) rgb[i] = pixels[i] & 0x00FFFFFF;
  std::vector<uint32_t> expected;
  int w = 0, h = 0;
  if (!read_png(golden_path, &expected, &w, &h)) {
    write_png(got_path, rgb, width, height);
    ADD_FAILURE() << "no golden image " << golden_path << "; this image is in " << got_path;
    return;
  }
  ASSERT_EQ(w, width);
  ASSERT_EQ(h, height);
  for (size_t i = 0; i < rgb.size(); ++i) {
    if (rgb[i] != expected[i]) {
      write_png(got_path, rgb, width, height);
      ADD_FAILURE() << golden_path << ": pixel (" << i % width << ", " << i / width << ") is " << std::hex << rgb[i]
                    << ", expected " << expected[i] << "; the image is in " << got_path;
      return;
    }
  }
}
