/*
 * Lets tests reach inside the device by casting the public interfaces to the concrete Device and
 * Surface classes, then forwarding a call or copying data out. The casts are unchecked, so the
 * pointers must come from this implementation. Surface readers return an empty vector for null or
 * for the wrong kind of surface. The PNG writer uses no device state, only the pixels passed in.
 */
#include "platform/d3d9/test_seam.h"

#include <png.h>

#include <cstdio>

#include "platform/d3d9/device.h"

namespace platform::d3d9::testing {

HRESULT create_windowless_device(const D3DPRESENT_PARAMETERS& params, IDirect3DDevice9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // The check works on this copy, so the caller's parameters stay untouched and the device is
  // built from the values as the check leaves them. If it fails, the caller sees its error code
  // and a null device.
  D3DPRESENT_PARAMETERS p = params;
  p.hDeviceWindow = nullptr;
  HRESULT hr = check_present_parameters(&p, nullptr);
  if (hr != D3D_OK) return hr;
  Device* device = new Device(nullptr, p, sample_count(p.MultiSampleType, p.MultiSampleQuality));
  device->keep_presented_frames(true);
  *out = device;
  return D3D_OK;
}

std::vector<uint32_t> read_surface(IDirect3DSurface9* surface) {
  std::vector<uint32_t> out;
  Surface* s = static_cast<Surface*>(surface);
  if (!s || s->is_depth()) return out;
  // A surface without a device gives an empty result here, whereas read_samples still returns its
  // stored colours.
  if (s->device()) s->device()->resolve(s, out);
  return out;
}

std::vector<uint32_t> read_samples(IDirect3DSurface9* surface) {
  Surface* s = static_cast<Surface*>(surface);
  if (!s || s->is_depth()) return {};
  // This has to precede the copy, which could otherwise miss drawing still in progress.
  if (s->device()) s->device()->finish_rendering();
  return s->color;
}

std::vector<uint32_t> read_depth(IDirect3DSurface9* surface) {
  Surface* s = static_cast<Surface*>(surface);
  if (!s || !s->is_depth()) return {};
  if (s->device()) s->device()->finish_rendering();
  return s->depth;
}

std::vector<uint8_t> read_stencil(IDirect3DSurface9* surface) {
  Surface* s = static_cast<Surface*>(surface);
  if (!s || !s->is_depth()) return {};
  if (s->device()) s->device()->finish_rendering();
  return s->stencil;
}

std::vector<uint32_t> last_presented_frame(IDirect3DDevice9* device) {
  return static_cast<Device*>(device)->last_frame();
}

unsigned worker_threads(IDirect3DDevice9* device) { return static_cast<Device*>(device)->worker_threads(); }

void keep_presented_frames(IDirect3DDevice9* device, bool keep) {
  static_cast<Device*>(device)->keep_presented_frames(keep);
}

void fail_vertex_buffers(IDirect3DDevice9* device, unsigned skip, unsigned count) {
  static_cast<Device*>(device)->fail_vertex_buffers(skip, count);
}

void rebuild_state_every_draw(IDirect3DDevice9* device, bool rebuild) {
  static_cast<Device*>(device)->rebuild_state_every_draw(rebuild);
}

bool write_png(const std::string& path, const uint32_t* pixels, uint32_t width, uint32_t height) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // The order of the tests matters: png_jmpbuf needs a valid png, so setjmp is reached only once
  // both structures exist.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(size_t(width) * 4);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // The index is widened before multiplying so that large images do not wrap at 32 bits. PNG
      // wants bytes in R, G, B, A order: 0x80FF4020 becomes FF, 40, 20, 80, with alpha moved from
      // the top byte to the end.
      uint32_t p = pixels[size_t(y) * width + x];
      row[x * 4 + 0] = png_byte(p >> 16);
      row[x * 4 + 1] = png_byte(p >> 8);
      row[x * 4 + 2] = png_byte(p);
      row[x * 4 + 3] = png_byte(p >> 24);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

}  // namespace platform::d3d9::testing
