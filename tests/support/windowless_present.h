// Present parameters of the windowless devices that tests and benchmarks draw on.
#pragma once

#include <d3d9.h>

namespace d3d9_test {

// The defaults give a 16x16 single-sampled device with a depth buffer; a test changes only the
// fields it cares about.
struct DeviceOptions {
  UINT width = 16, height = 16;
  D3DFORMAT format = D3DFMT_X8R8G8B8;
  D3DMULTISAMPLE_TYPE ms = D3DMULTISAMPLE_NONE;
  DWORD quality = 0;
  BOOL depth = TRUE;
  D3DFORMAT depth_format = D3DFMT_D24S8;
};

// Fields not set here stay zero, including the window handle.
inline D3DPRESENT_PARAMETERS present_parameters(const DeviceOptions& o) {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = o.width;
  p.BackBufferHeight = o.height;
  p.BackBufferFormat = o.format;
  p.BackBufferCount = 1;
  p.MultiSampleType = o.ms;
  p.MultiSampleQuality = o.quality;
  // Direct3D 9 allows multisampling only with the discard swap effect, so this must stay for any
  // other value of ms.
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = TRUE;
  p.EnableAutoDepthStencil = o.depth;
  p.AutoDepthStencilFormat = o.depth_format;
  p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  return p;
}

}  // namespace d3d9_test
