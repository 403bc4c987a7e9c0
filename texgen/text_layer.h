// The text layer's read-back from the 24-bit bottom-up DIB that GDI drew into.
#pragma once

#include <cstdint>

struct Bitmap;

// Bytes between DIB rows: 3 per pixel, padded to a multiple of 4.
uint32_t dib_row_stride(uint32_t width);
// Every texel from the blue byte of its DIB pixel (row 0 is the DIB's last row): the
// value for a one-channel image, white with the value as alpha for a four-channel one.
void read_text_coverage(Bitmap& image, const uint8_t* dib_bits);
