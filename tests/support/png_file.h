// PNG files of 0x00RRGGBB pixels, for golden images and for a person to look at what a
// test drew.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

// The top byte of a pixel is dropped, so 0x00FF8040 is stored as the bytes 255, 128, 64. The
// length of pixels is not checked: it must hold at least width * height values, top row first.
inline bool write_png(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    rgb[i * 3] = (pixels[i] >> 16) & 0xFF;
    rgb[i * 3 + 1] = (pixels[i] >> 8) & 0xFF;
    rgb[i * 3 + 2] = pixels[i] & 0xFF;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // A row stride of 0 tells libpng that the rows are packed without padding, which is how rgb was
  // filled.
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

inline bool read_png(const std::string& path, std::vector<uint32_t>* pixels, int* width, int* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format is set after the header is read and before PNG_IMAGE_SIZE, which depends on it.
  // libpng then converts what the file holds to three bytes a pixel. The outputs are assigned only
  // after decoding succeeds, so a failure leaves them as they were.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  pixels->resize(static_cast<size_t>(*width) * *height);
  for (size_t i = 0; i < pixels->size(); ++i) {
    (*pixels)[i] = (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
  }
  return true;
}
