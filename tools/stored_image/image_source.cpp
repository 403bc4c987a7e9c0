/*
 * Parses a text format for images drawn with characters and expands it to raw pixels. The header
 * lines set size, components, scale and palette; after a rows line, each line of characters is one
 * row of the unscaled image. The helpers throw LineError for a bad value, and parse_image rethrows
 * it as std::runtime_error with the line number in front. Scaling and palette lookup wait until
 * the whole source has been checked.
 */
#include "tools/stored_image/image_source.h"

#include <array>
#include <map>
#include <sstream>

namespace stored_image {
namespace {

struct LineError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Zero is refused, which lets the rows line treat a width of 0 as a missing size. Comparing used
// with the length rejects 12x, where stoul stops after two characters.
uint32_t to_count(const std::string& t, uint32_t limit) {
  size_t used = 0;
  unsigned long v = 0;
  try {
    v = std::stoul(t, &used, 10);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != t.size() || v == 0 || v > limit) {
    throw LineError("not a count from 1 to " + std::to_string(limit) + ": " + t);
  }
  return static_cast<uint32_t>(v);
}

std::array<uint8_t, 4> to_colour(const std::string& t) {
  if ((t.size() != 6 && t.size() != 8) || t.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    throw LineError("not a colour RRGGBB or RRGGBBAA: " + t);
  }
  // Alpha starts opaque, so FF8000 gives 255, 128, 0, 255 and only the eight-digit form changes
  // it.
  std::array<uint8_t, 4> c{0, 0, 0, 0xFF};
  for (size_t i = 0; i < t.size() / 2; ++i) c[i] = static_cast<uint8_t>(std::stoul(t.substr(2 * i, 2), nullptr, 16));
  return c;
}

}  // namespace

Image parse_image(const std::string& source) {
  Image image;
  uint32_t scale = 1;
  std::map<char, std::array<uint8_t, 4>> palette;
  std::vector<std::string> rows;
  bool in_rows = false;
  std::istringstream in(source);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    try {
      // Tested before the line is split into words, so # can be a pixel here. The switch is
      // one-way, so the palette must be complete before the rows begin.
      if (in_rows) {
        if (rows.size() == image.height) {
          if (line.find_first_not_of(" \t\r") != std::string::npos) throw LineError("more rows than the size");
          continue;
        }
        // The raw line is measured, so a trailing space or carriage return counts as a character.
        if (line.size() != image.width) {
          throw LineError("a row of " + std::to_string(line.size()) + " characters, not " + std::to_string(image.width));
        }
        for (char c : line) {
          if (!palette.count(c)) throw LineError(std::string("no colour for '") + c + "'");
        }
        rows.push_back(line);
        continue;
      }
      std::istringstream words(line);
      std::string what;
      if (!(words >> what) || what[0] == '#') continue;  // whole-line comments: '#' may be a colour's character
      std::vector<std::string> t;
      for (std::string w; words >> w;) t.push_back(w);
      if (what == "size" && t.size() == 2) {
        image.width = to_count(t[0], 4096);
        image.height = to_count(t[1], 4096);
      } else if (what == "components" && t.size() == 1) {
        image.components = to_count(t[0], 4);
        if (image.components < 3) throw LineError("components are 3 or 4");
      } else if (what == "scale" && t.size() == 1) {
        scale = to_count(t[0], 64);
      } else if (what == "colour" && t.size() == 2 && t[0].size() == 1) {
        if (!palette.emplace(t[0][0], to_colour(t[1])).second) throw LineError("'" + t[0] + "' has two colours");
      } else if (what == "rows" && t.empty()) {
        if (image.width == 0) throw LineError("rows before the size");
        in_rows = true;
      } else {
        throw LineError("unknown line");
      }
    } catch (const LineError& error) {
      throw std::runtime_error("line " + std::to_string(number) + ": " + error.what());
    }
  }
  if (!in_rows || rows.size() != image.height) {
    throw std::runtime_error("end of source: " + std::to_string(rows.size()) + " rows, not " +
                             std::to_string(image.height));
  }
  // The limit holds after scaling too: 512 at scale 8 is 4096 and passes, 513 gives 4104 and
  // fails.
  if (uint64_t{image.width} * scale > 4096 || uint64_t{image.height} * scale > 4096) {
    throw std::runtime_error("end of source: the scaled image is larger than 4096 pixels a side");
  }
  image.width *= scale;
  image.height *= scale;
  image.pixels.reserve(size_t{image.width} * image.height * image.components);
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      // Each character was checked when its row was read, so the lookup succeeds. At scale 2, the
      // pixel at x 5, y 3 reads rows[1][2]. With three components the alpha byte is left out.
      const std::array<uint8_t, 4>& c = palette.at(rows[y / scale][x / scale]);
      image.pixels.insert(image.pixels.end(), c.begin(), c.begin() + image.components);
    }
  }
  return image;
}

}  // namespace stored_image
