// The text form of a stored texture that data/ keeps: a palette of characters and rows of
// them, drawn by hand and turned into the pack's raw pixels at build time.
//
//   # comment                     (a whole line; "#" may stand for a colour)
//   size WIDTH HEIGHT             the rows' size in characters
//   components 3|4                bytes per pixel written (red, green, blue [, alpha])
//   scale N                       each character becomes an N x N block (default 1)
//   colour C RRGGBB[AA]           the character C stands for this colour (alpha FF if left out)
//   rows                          then HEIGHT lines of WIDTH characters, the top row first
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace stored_image {

struct Image {
  uint32_t width = 0, height = 0, components = 4;
  std::vector<uint8_t> pixels;  // rows from the top, components bytes a pixel
};

// Throws std::runtime_error naming the line on a malformed source.
Image parse_image(const std::string& source);

}  // namespace stored_image
