// Test hooks of the software Direct3D 9 device. Not part of any real API and never used
// by the program: tests read any surface's pixels, see the frames Present shows and save
// images, and create devices without a window.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::d3d9::testing {

// A device as CreateDevice would make it from these parameters (validated the same way),
// presenting to no window: Present only resolves the back buffer into last_presented_frame.
// Unlike a device with a window it keeps that copy even with one sample per pixel.
HRESULT create_windowless_device(const D3DPRESENT_PARAMETERS& params, IDirect3DDevice9** device);

// One value per pixel of a colour surface, rows top first (multisampled surfaces resolved).
std::vector<uint32_t> read_surface(IDirect3DSurface9* surface);
// Every stored sample of a colour surface (samples of one pixel adjacent).
std::vector<uint32_t> read_samples(IDirect3DSurface9* surface);
// Depth codes and stencil values of a depth-stencil surface, per stored sample.
std::vector<uint32_t> read_depth(IDirect3DSurface9* surface);
std::vector<uint8_t> read_stencil(IDirect3DSurface9* surface);

// The frame the last Present showed (resolved back buffer), empty before the first; kept by
// windowless devices and by multisampled ones.
std::vector<uint32_t> last_presented_frame(IDirect3DDevice9* device);
// Whether Present keeps a copy of a one-sample back buffer for last_presented_frame (as
// windowless devices do by default) or hands the back buffer over as it is.
void keep_presented_frames(IDirect3DDevice9* device, bool keep);
// Rebuilds the whole draw state at every draw instead of only what the state changes since
// the last draw touched: the reference for tests of that tracking.
void rebuild_state_every_draw(IDirect3DDevice9* device, bool rebuild);
// After `skip` more successful CreateVertexBuffer calls, the next `count` fail with
// D3DERR_OUTOFVIDEOMEMORY, as a device out of memory would.
void fail_vertex_buffers(IDirect3DDevice9* device, unsigned skip, unsigned count);
// Worker threads the device draws with.
unsigned worker_threads(IDirect3DDevice9* device);

// Writes rows of 0xAARRGGBB as an RGBA PNG; false if the file cannot be written.
bool write_png(const std::string& path, const uint32_t* pixels, uint32_t width, uint32_t height);

}  // namespace platform::d3d9::testing
