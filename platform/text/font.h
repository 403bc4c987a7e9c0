// The text path shared by the window layer's controls and the GDI stand-in: a face
// found through fontconfig (or a pinned file), sized by its cell height the way GDI sizes
// a font of positive height, and glyph coverage composited into 8-bit images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace platform::text {

struct FontRequest {
  std::string face_name;
  int weight = 400;  // GDI weight: 700 and above asks for a bold face
  bool italic = false;
};

// Where a face name resolves to: pinned files first, else fontconfig's best match.
struct FontFile {
  std::string path;
  int index = 0;
};
bool find_font_file(const FontRequest& request, FontFile* out);

// Makes a face name (case-insensitive) resolve to a given file, for every weight and slant.
void pin_font(const std::string& face_name, const std::string& file_path);
void clear_font_pins();

// An 8-bit coverage image. Pixel (x, y) is at origin + y * row_step + x * pixel_step and
// spans `channels` bytes, all receiving the same value (a 24-bit grey DIB uses 3, 3).
struct CoverageCanvas {
  uint8_t* origin = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t row_step = 0;
  int pixel_step = 1;
  int channels = 1;
};

// Half-open pixel rectangle; drawing is limited to it and to the canvas.
struct ClipRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Sets every pixel of the rectangle to `value`.
void fill_rect(CoverageCanvas& canvas, ClipRect rect, uint8_t value);

// UTF-16 units from single-byte text, each byte its own code point.
std::u16string widen_latin1(std::string_view text);

class Font {
 public:
  // NULL only when no font file at all can be found or opened.
  static std::unique_ptr<Font> open(const FontRequest& request, int cell_height);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  int cell_height() const { return cell_height_; }
  int ascent() const { return ascent_; }  // baseline below the cell top, in pixels
  int descent() const { return cell_height_ - ascent_; }
  int underline_offset() const { return underline_offset_; }  // bar top below the baseline
  int underline_thickness() const { return underline_thickness_; }
  int strikeout_offset() const { return strikeout_offset_; }  // bar top above the baseline
  int strikeout_thickness() const { return strikeout_thickness_; }
  const std::string& file_path() const { return file_path_; }

  // Hinted integer advance of one code point.
  int advance(char32_t code_point);
  int text_width(std::u16string_view text);

  // White text over the canvas: each glyph's coverage c turns a byte d into
  // d + (255 - d) * c / 255, rounded. Glyphs start at x; the cell's top is `top`, the
  // baseline top + ascent(). Returns the advance width of the text.
  int draw(CoverageCanvas& canvas, ClipRect clip, int x, int top, std::u16string_view text);

 private:
  struct Glyph {
    int advance = 0;
    int left = 0;  // bitmap origin relative to the pen position
    int top = 0;   // bitmap top above the baseline
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;
  };
  Font() = default;
  const Glyph& glyph(char32_t code_point);

  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
  std::string file_path_;
  bool embolden_ = false;
  bool oblique_ = false;
  int cell_height_ = 0;
  int ascent_ = 0;
  int underline_offset_ = 0;
  int underline_thickness_ = 1;
  int strikeout_offset_ = 0;
  int strikeout_thickness_ = 1;
  std::unordered_map<char32_t, Glyph> glyphs_;
};

}  // namespace platform::text
