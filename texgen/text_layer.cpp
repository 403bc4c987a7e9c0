/*
 * Draws one line of text with GDI into a temporary 24-bit DIB and turns the result into texel
 * values of a Bitmap. draw_text_op unpacks a parameter block for draw_text, which creates the GDI
 * objects, draws white on black and passes the DIB's memory to read_text_coverage. That memory
 * belongs to the DIB, so it is read before the DIB is deleted.
 */
#include "texgen/text_layer.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "math/float_to_int.h"
#include "pack/ref.h"
#include "texgen/bitmap.h"

namespace {

const char* block_string(const uint8_t* block, size_t offset) {
  uint32_t handle;
  std::memcpy(&handle, block + offset, 4);
  return static_cast<const char*>(ref_address(handle));
}

// A rectangle edge from a 64-bit sum, kept inside the LONG range.
LONG edge(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// A width of 5 needs 15 bytes and gets 16; a width of 4 needs exactly 12 and gets no padding.
uint32_t dib_row_stride(uint32_t width) { return (width * 3 + 3) & ~3u; }

void read_text_coverage(Bitmap& image, const uint8_t* dib_bits) {
  const uint32_t w = image.width, h = image.height;
  const uint32_t stride = dib_row_stride(w);
  // The bit pattern of the float nearest 1/255, so a byte of 255 becomes exactly 1.
  const float k = std::bit_cast<float>(0x3B808081u);
  for (uint32_t y = 0; y < h; ++y) {
    // With a height of 4, image row 0 reads DIB row 3.
    const uint8_t* row = dib_bits + size_t{h - 1 - y} * stride;
    for (uint32_t x = 0; x < w; ++x) {
      const float v = static_cast<float>(row[x * 3]) * k;
      const size_t i = size_t{y} * w + x;
      if (image.format == BITMAP_GREY) {
        image.pixels[i] = v;
      } else if (image.format == BITMAP_RGBA) {
        float* t = image.pixels + i * 4;
        t[0] = 1;
        t[1] = 1;
        t[2] = 1;
        t[3] = v;
      }
    }
  }
}

// Copies each argument out with memcpy, so the block needs no particular alignment. The handles at
// 16 and 20 become pointers through block_string.
void Bitmap::draw_text_op(const uint8_t* block) {
  float x, y;
  uint32_t character_height, flags;
  std::memcpy(&x, block, 4);
  std::memcpy(&y, block + 4, 4);
  std::memcpy(&character_height, block + 8, 4);
  std::memcpy(&flags, block + 12, 4);
  draw_text(x, y, character_height, block_string(block, 16), block_string(block, 20), flags);
}

void Bitmap::draw_text(float x, float y, uint32_t character_height, const char* text, const char* font_name,
                       uint32_t flags) {
  if (!pixels || (format != BITMAP_GREY && format != BITMAP_RGBA) || !value_count()) return;
  // The DIB header stores both sizes as signed 32-bit values.
  if (width > INT32_MAX || height > INT32_MAX) return;
  // The cap matches the size of the wide buffer below, and a null text counts as empty.
  const size_t length = text ? strnlen(text, TEXT_MAX_CHARACTERS) : 0;

  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = static_cast<LONG>(height);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = dc ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  const int font_height = static_cast<int>(std::min<uint32_t>(character_height, INT32_MAX));
  // Flag bits 0 to 3 select bold, italic, underline and strikeout: flags of 5 give bold underlined
  // text.
  HFONT font = CreateFontA(font_height, 0, 0, 0, (flags & 1) ? FW_BOLD : FW_NORMAL, (flags >> 1) & 1, (flags >> 2) & 1,
                           (flags >> 3) & 1, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           ANTIALIASED_QUALITY, 0, font_name ? font_name : "");
  if (!dc || !dib || !bits || !font) {
    // Without GDI objects the image is as if the text were empty.
    std::vector<uint8_t> blank(size_t{dib_row_stride(width)} * height, 0);
    read_text_coverage(*this, blank.data());
  } else {
    HGDIOBJ old_bitmap = SelectObject(dc, dib);
    HGDIOBJ old_font = SelectObject(dc, font);
    SetBkColor(dc, 0);
    SetTextColor(dc, 0x00FFFFFF);
    RECT rect;
    rect.left = edge(float_to_int(static_cast<float>(width) * x));
    rect.top = edge(float_to_int(static_cast<float>(height) * y));
    // Allows one character height of width per character, summed in 64 bits so that edge can clamp
    // it instead of the sum overflowing.
    rect.right = edge(int64_t{rect.left} + static_cast<int64_t>(length) * character_height);
    rect.bottom = edge(int64_t{rect.top} + character_height);
    WCHAR wide[TEXT_MAX_CHARACTERS];
    // The unsigned cast keeps bytes from 0x80 up at U+0080 to U+00FF; a signed char would extend
    // to 0xFF80 and above.
    for (size_t i = 0; i < length; ++i) wide[i] = static_cast<unsigned char>(text[i]);
    DrawTextW(dc, wide, static_cast<int>(length), &rect, 0);
    read_text_coverage(*this, static_cast<const uint8_t*>(bits));
    // GDI cannot delete an object while it is selected into a device context, so the old ones go
    // back first.
    SelectObject(dc, old_font);
    SelectObject(dc, old_bitmap);
  }
  // Also reached when creation failed, so each handle is tested by itself.
  if (font) DeleteObject(font);
  if (dib) DeleteObject(dib);
  if (dc) DeleteDC(dc);
}
