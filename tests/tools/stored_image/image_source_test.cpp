/*
 * Pins down the text format that parse_image reads, by comparing whole pixel arrays and whole
 * error messages. The first test feeds two valid sources and checks size, component count and
 * bytes; the other two feed sources that must be refused and compare the text of the
 * std::runtime_error. Each test builds its source in place, so they share no state and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include "tools/stored_image/image_source.h"

using stored_image::parse_image;

namespace {

// Characters become their colours row by row from the top, each scaled to a block; a
// colour given without alpha is opaque, and three components drop the alpha byte.
TEST(StoredImageSource, RowsBecomeScaledPixelsInTheirComponents) {
  // The source opens with an empty line and a comment line, which must not disturb parsing. The #
  // in the colour line and in the row is an ordinary character with its own colour, not the start
  // of a comment.
  const stored_image::Image rgba = parse_image(R"(
# two by one, doubled
size 2 1
scale 2
colour . 10203040
colour # A0B0C0
rows
.#
)");
  EXPECT_EQ(rgba.width, 4u);
  EXPECT_EQ(rgba.height, 2u);
  const std::vector<uint8_t> row = {0x10, 0x20, 0x30, 0x40, 0x10, 0x20, 0x30, 0x40,
                                    0xA0, 0xB0, 0xC0, 0xFF, 0xA0, 0xB0, 0xC0, 0xFF};
  std::vector<uint8_t> both = row;
  // One source row at scale 2 gives two identical pixel rows, 32 bytes in all.
  both.insert(both.end(), row.begin(), row.end());
  EXPECT_EQ(rgba.pixels, both);

  const stored_image::Image rgb = parse_image("size 1 2\ncomponents 3\ncolour a 010203FF\ncolour b 040506\nrows\na\nb\n");
  EXPECT_EQ(rgb.components, 3u);
  EXPECT_EQ(rgb.pixels, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(StoredImageSource, MalformedSourcesNameTheirLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"size 2 1\ncolour . 000000\nrows\n...\n", "line 4: a row of 3 characters, not 2"},
      {"size 2 1\ncolour . 000000\nrows\n.x\n", "line 4: no colour for 'x'"},
      {"size 2 1\ncolour . 000000\ncolour . FFFFFF\n", "line 3: '.' has two colours"},
      {"size 2 1\ncolour . 0000\n", "line 2: not a colour RRGGBB or RRGGBBAA: 0000"},
      {"size 2 1\ncolour . 00000g\n", "line 2: not a colour RRGGBB or RRGGBBAA: 00000g"},
      {"rows\n", "line 1: rows before the size"},
      {"size 0 1\n", "line 1: not a count from 1 to 4096: 0"},
      {"size 2 x\n", "line 1: not a count from 1 to 4096: x"},
      {"components 2\n", "line 1: components are 3 or 4"},
      {"shade 1\n", "line 1: unknown line"},
      {"size 1 2\ncolour . 000000\nrows\n.\n", "end of source: 1 rows, not 2"},
      {"size 1 1\ncolour . 000000\nrows\n.\n.\n", "line 5: more rows than the size"},
  };
  for (const auto& [source, message] : cases) {
    try {
      parse_image(source);
      ADD_FAILURE() << "accepted: " << source;
    } catch (const std::runtime_error& e) {
      // With std::string on one side the texts are compared; two char pointers would be compared
      // by address.
      EXPECT_EQ(std::string(e.what()), message) << source;
    }
  }
}

TEST(StoredImageSource, ScaledSizeIsLimited) {
  // The counts 2048 and 4 each lie within 1 to 4096 and the row has its full 2048 characters, so
  // only the product, 8192, can be refused.
  std::string source = "size 2048 1\nscale 4\ncolour . 000000\nrows\n" + std::string(2048, '.') + "\n";
  try {
    parse_image(source);
    ADD_FAILURE() << "accepted an image 8192 pixels wide";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "end of source: the scaled image is larger than 4096 pixels a side");
  }
}

}  // namespace
