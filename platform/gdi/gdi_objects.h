// The objects behind the GDI handles: memory device contexts, DIB sections and fonts.
// Handles are the objects' addresses, checked against the set of live objects, so a
// stale or foreign handle fails the call instead of being followed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/text/font.h"

namespace platform::gdi {

enum class ObjectKind { Bitmap, Font };

struct GdiObject {
  explicit GdiObject(ObjectKind k) : kind(k) {}
  virtual ~GdiObject() = default;
  ObjectKind kind;
  bool stock = false;     // the defaults a new context starts with; never deleted
  int selected_into = 0;  // how many contexts hold it
};

// A device-independent bitmap of 24 bits per pixel, rows padded to 4 bytes.
struct DibSection : GdiObject {
  DibSection() : GdiObject(ObjectKind::Bitmap) {}
  int width = 0;
  int height = 0;
  bool bottom_up = true;
  std::ptrdiff_t stride = 0;
  std::vector<uint8_t> bits;

  // Byte address of pixel (x, y), y = 0 the top row.
  uint8_t* pixel(int x, int y) {
    const int row = bottom_up ? height - 1 - y : y;
    return bits.data() + row * stride + x * 3;
  }
};

struct FontObject : GdiObject {
  FontObject() : GdiObject(ObjectKind::Font) {}
  text::FontRequest request;
  int cell_height = 0;
  bool underline = false;
  bool strike_out = false;
  // Opened at the first draw; null when no font file at all can be used.
  text::Font* face();

 private:
  bool opened_ = false;
  std::unique_ptr<text::Font> face_;
};

struct DeviceContext {
  GdiObject* bitmap = nullptr;
  FontObject* font = nullptr;
  COLORREF text_colour = 0x00000000;
  COLORREF background_colour = 0x00FFFFFF;
  // The background mode stays OPAQUE: the subset has no call that changes it.
};

// Null when the handle names no live object of that kind.
DeviceContext* device_context(HDC dc);
GdiObject* gdi_object(HGDIOBJ object);

}  // namespace platform::gdi
