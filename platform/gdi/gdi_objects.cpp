/*
 * Keeps GDI contexts, bitmaps and fonts as heap objects whose addresses serve as handles. Creation
 * enters an address in a shared, mutex-guarded registry, and later calls look the handle up there
 * before casting it. Selecting an object moves a use count from the old one to the new, and
 * deletion is refused while that count is positive. The mutex is not recursive, so handles are
 * looked up before a function takes the lock itself.
 */
#include "platform/gdi/gdi_objects.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <utility>

namespace platform::gdi {

namespace {

// Face names hold at most 31 characters (32 with the NUL).
constexpr size_t FACE_NAME_MAX = 31;
// The height a font of height 0 gets.
constexpr int DEFAULT_CELL_HEIGHT = 16;
// The largest DIB the stand-in allocates.
constexpr uint64_t DIB_MAX_BYTES = uint64_t{1} << 28;

// Contexts and selectable objects have separate sets, so a bitmap or font handle passed as an HDC
// is not found. The stock objects are in neither set.
struct Registry {
  std::mutex lock;
  std::unordered_set<const void*> contexts;
  std::unordered_set<const void*> objects;
};

Registry& registry() {
  static Registry r;
  return r;
}

// What a new context holds until something else is selected: a 1x1 monochrome bitmap
// that nothing draws into, and the system font.
GdiObject* stock_bitmap() {
  // Built once, at first use, and shared by every new context. It is a plain GdiObject, not a
  // DibSection, so the dynamic_cast in DrawTextW yields null and nothing is drawn.
  static GdiObject* bitmap = [] {
    auto* b = new GdiObject(ObjectKind::Bitmap);
    b->stock = true;
    return b;
  }();
  return bitmap;
}

FontObject* stock_font() {
  static FontObject* font = [] {
    auto* f = new FontObject();
    f->stock = true;
    f->cell_height = DEFAULT_CELL_HEIGHT;
    f->request.weight = FW_NORMAL;
    return f;
  }();
  return font;
}

// Ownership passes from the unique_ptr to the handle, and DeleteObject later frees it. The address
// is stored untyped and cast back to GdiObject, so that base must stay at the start of each
// derived type.
template <typename T>
T* add_object(std::unique_ptr<T> object) {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.objects.insert(object.get());
  return object.release();
}

// Drops one use and never frees; an object outlives the contexts that held it until DeleteObject.
void release(GdiObject* object) {
  if (object) --object->selected_into;
}

}  // namespace

text::Font* FontObject::face() {
  if (!opened_) {
    // Set before the attempt, so a failed open is remembered and not retried at each draw. Changes
    // to the request after the first call have no effect.
    opened_ = true;
    face_ = text::Font::open(request, cell_height);
  }
  return face_.get();
}

DeviceContext* device_context(HDC dc) {
  Registry& r = registry();
  // The lock covers the lookup only, so the context must not be deleted while a caller still uses
  // the returned pointer.
  std::lock_guard<std::mutex> guard(r.lock);
  return r.contexts.count(dc) ? reinterpret_cast<DeviceContext*>(dc) : nullptr;
}

GdiObject* gdi_object(HGDIOBJ object) {
  // Stock objects are recognised by address because the registry does not hold them.
  if (object == stock_bitmap() || object == stock_font()) return static_cast<GdiObject*>(object);
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.objects.count(object) ? static_cast<GdiObject*>(object) : nullptr;
}

}  // namespace platform::gdi

using namespace platform::gdi;

HDC WINAPI CreateCompatibleDC(HDC dc) {
  if (dc && !device_context(dc)) return nullptr;
  auto* context = new DeviceContext();
  // The stock counts are not raised here. That works because SelectObject and DeleteObject test
  // the stock flag before they read the count.
  context->bitmap = stock_bitmap();
  context->font = stock_font();
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.contexts.insert(context);
  return reinterpret_cast<HDC>(context);
}

BOOL WINAPI DeleteDC(HDC dc) {
  DeviceContext* context = device_context(dc);
  if (!context) return FALSE;
  release(context->bitmap);
  release(context->font);
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.contexts.erase(context);
  }
  delete context;
  return TRUE;
}

HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                DWORD offset) {
  // Cleared before any check, so every failure leaves the caller a null pointer.
  if (bits) *bits = nullptr;
  if (dc && !device_context(dc)) return nullptr;
  if (!info || usage != DIB_RGB_COLORS || section || offset != 0) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // Uncompressed 24-bit images only: what the text layer reads back.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1 ||
      h.biBitCount != 24 || h.biCompression != BI_RGB) {
    return nullptr;
  }
  // Widened before negating, since the lowest 32-bit height has no positive 32-bit counterpart.
  const int64_t height = h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight;
  // Rounds the row up to a multiple of 4: width 5 gives 15 bytes, 15 + 3 = 18, masked to 16.
  const int64_t stride = (int64_t{h.biWidth} * 3 + 3) & ~int64_t{3};
  if (static_cast<uint64_t>(stride * height) > DIB_MAX_BYTES) return nullptr;

  auto dib = std::make_unique<DibSection>();
  dib->width = h.biWidth;
  dib->height = static_cast<int>(height);
  dib->bottom_up = h.biHeight > 0;
  dib->stride = static_cast<std::ptrdiff_t>(stride);
  dib->bits.assign(static_cast<size_t>(stride * height), 0);
  // The pointer stays valid while the bitmap lives, provided the vector is never resized.
  if (bits) *bits = dib->bits.data();
  return reinterpret_cast<HBITMAP>(add_object(std::move(dib)));
}

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strike_out, DWORD charset, DWORD out_precision,
                         DWORD clip_precision, DWORD quality, DWORD pitch_and_family, LPCSTR face_name) {
  // Widths, angles, precisions and pitch leave the face and its size as they are.
  (void)width, (void)escapement, (void)orientation, (void)charset, (void)out_precision, (void)clip_precision,
      (void)quality, (void)pitch_and_family;
  // Heights 20 and -20 both give a 20-pixel cell. The lowest int cannot be negated, so it becomes
  // INT32_MAX.
  auto font = std::make_unique<FontObject>();
  // A positive height is the cell height; a negative one (the em height) is taken as
  // the cell height too, and 0 asks for the default size.
  font->cell_height = height == 0 ? DEFAULT_CELL_HEIGHT : height < 0 ? (height == INT32_MIN ? INT32_MAX : -height)
                                                                       : height;
  font->request.weight = weight == FW_DONTCARE ? FW_NORMAL : weight;
  font->request.italic = italic != 0;
  font->underline = underline != 0;
  font->strike_out = strike_out != 0;
  if (face_name) font->request.face_name.assign(face_name, strnlen(face_name, FACE_NAME_MAX));
  return reinterpret_cast<HFONT>(add_object(std::move(font)));
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
  DeviceContext* context = device_context(dc);
  GdiObject* selected = gdi_object(object);
  if (!context || !selected) return nullptr;
  if (selected->kind == ObjectKind::Bitmap) {
    // Reselecting the current bitmap must succeed here, as its own count would trip the next test.
    if (context->bitmap == selected) return selected;
    // A bitmap lives in one context at a time.
    if (!selected->stock && selected->selected_into > 0) return nullptr;
    GdiObject* previous = context->bitmap;
    release(previous);
    ++selected->selected_into;
    context->bitmap = selected;
    return previous;
  }
  // Unlike bitmaps, a font may be in several contexts at once. Reselecting the same one lowers and
  // raises its count, leaving it unchanged.
  FontObject* previous = context->font;
  release(previous);
  ++selected->selected_into;
  context->font = static_cast<FontObject*>(selected);
  return previous;
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  GdiObject* gone = gdi_object(object);
  if (!gone) return FALSE;
  if (gone->stock) return TRUE;
  // An object still selected into a context stays.
  if (gone->selected_into > 0) return FALSE;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.objects.erase(gone);
  }
  delete gone;
  return TRUE;
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour) {
  DeviceContext* context = device_context(dc);
  if (!context) return CLR_INVALID;
  // The top byte is dropped, so a stored colour can never equal CLR_INVALID when it is returned as
  // the previous one.
  return std::exchange(context->text_colour, colour & 0x00FFFFFF);
}

COLORREF WINAPI SetBkColor(HDC dc, COLORREF colour) {
  DeviceContext* context = device_context(dc);
  if (!context) return CLR_INVALID;
  return std::exchange(context->background_colour, colour & 0x00FFFFFF);
}
