// Turns a hand-drawn image source into the raw pixels a stored texture holds:
// qv_stored_image <source.txt> <out.raw>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/stored_image/image_source.h"

// Exit status is 2 for a wrong argument count and 1 when reading, parsing or writing fails.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <source.txt> <out.raw>\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  try {
    // Parsing comes before the output is opened, so a malformed source throws while an existing
    // output file is still untouched.
    const stored_image::Image image = stored_image::parse_image(source);
    // Binary mode matters on Windows, where text mode would write a pixel byte of 10 as 13 10.
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.what());
    return 1;
  }
  return 0;
}
