// IDirect3D9: the one adapter, its display mode, multisample support and device creation.
#include <d3d9.h>
#include <platform/present_target.h>

#include <atomic>

#include "platform/d3d9/device.h"

namespace platform::d3d9 {

// Validates presentation parameters and serves a one-adapter IDirect3D9 whose main job is building
// devices from them. Direct3DCreate9 hands out the object with one reference, and the final
// Release deletes it. CreateDevice works on a copy of the caller's parameters:
// check_present_parameters fills its zero or unknown fields in place, even when a later test
// fails, so only a successful creation copies the result back. The multisample query and the
// parameter check must agree on formats, sample counts and kNonMaskableLevels, or an application
// could be offered a mode that creation then refuses.
HRESULT check_present_parameters(D3DPRESENT_PARAMETERS* p, HWND window) {
  if (p->SwapEffect < D3DSWAPEFFECT_DISCARD || p->SwapEffect > D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
  if (p->BackBufferCount > 3) return D3DERR_INVALIDCALL;
  if (p->BackBufferCount == 0) p->BackBufferCount = 1;

  // Multisampling: the non-maskable levels, or a typed count up to four; only with DISCARD.
  if (p->MultiSampleType == D3DMULTISAMPLE_NONMASKABLE) {
    // Quality is a zero-based index below the level count that CheckDeviceMultiSampleType reports.
    if (p->MultiSampleQuality >= kNonMaskableLevels) return D3DERR_INVALIDCALL;
  } else if (p->MultiSampleType == D3DMULTISAMPLE_NONE ||
             (p->MultiSampleType >= D3DMULTISAMPLE_2_SAMPLES && p->MultiSampleType <= D3DMULTISAMPLE_4_SAMPLES)) {
    if (p->MultiSampleQuality != 0) return D3DERR_INVALIDCALL;
  } else {
    return D3DERR_INVALIDCALL;
  }
  if (p->MultiSampleType != D3DMULTISAMPLE_NONE && p->SwapEffect != D3DSWAPEFFECT_DISCARD) return D3DERR_INVALIDCALL;

  // The format matters only when the automatic depth buffer is enabled; otherwise whatever it
  // holds is ignored.
  if (p->EnableAutoDepthStencil && p->AutoDepthStencilFormat != D3DFMT_D24S8 &&
      p->AutoDepthStencilFormat != D3DFMT_D24X8 && p->AutoDepthStencilFormat != D3DFMT_D16)
    return D3DERR_INVALIDCALL;

  UINT interval = p->PresentationInterval;
  // Compared value by value because the intervals are separate bits: 3 lies between TWO (2) and
  // THREE (4) but names no interval.
  if (interval != D3DPRESENT_INTERVAL_DEFAULT && interval != D3DPRESENT_INTERVAL_ONE &&
      interval != D3DPRESENT_INTERVAL_IMMEDIATE && interval != D3DPRESENT_INTERVAL_TWO &&
      interval != D3DPRESENT_INTERVAL_THREE && interval != D3DPRESENT_INTERVAL_FOUR)
    return D3DERR_INVALIDCALL;

  if (p->Windowed) {
    if (p->BackBufferFormat == D3DFMT_UNKNOWN) p->BackBufferFormat = D3DFMT_X8R8G8B8;
    if (p->BackBufferFormat != D3DFMT_X8R8G8B8 && p->BackBufferFormat != D3DFMT_A8R8G8B8) return D3DERR_INVALIDCALL;
    if (p->FullScreen_RefreshRateInHz != 0) return D3DERR_INVALIDCALL;
    // Each zero dimension is filled on its own: a request of 0 by 600 in a 1024 by 768 client area
    // becomes 1024 by 600. An empty client area gives 1, so the size is never zero.
    if (p->BackBufferWidth == 0 || p->BackBufferHeight == 0) {
      uint32_t w = 0, h = 0;
      if (!window || !window_client_size(window, &w, &h)) return D3DERR_INVALIDCALL;
      if (p->BackBufferWidth == 0) p->BackBufferWidth = w ? w : 1;
      if (p->BackBufferHeight == 0) p->BackBufferHeight = h ? h : 1;
    }
  } else {
    if (p->BackBufferFormat != D3DFMT_X8R8G8B8 && p->BackBufferFormat != D3DFMT_A8R8G8B8) return D3DERR_INVALIDCALL;
    if (p->BackBufferWidth == 0 || p->BackBufferHeight == 0) return D3DERR_INVALIDCALL;
  }
  // Tested after the defaults, so a size taken from the window is bounded too.
  if (p->BackBufferWidth > 8192 || p->BackBufferHeight > 8192) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

namespace {

class Direct3D final : public IDirect3D9 {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override { return query_unknown(this, riid, object); }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    // The decremented value is kept in a local because the member is gone after the delete, and
    // only the call that brings the count to zero sees 0.
    ULONG n = --count_;
    if (n == 0) delete this;
    return n;
  }

  UINT GetAdapterCount() override { return 1; }

  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    if (adapter != 0 || !mode) return D3DERR_INVALIDCALL;
    DisplayMode m;
    // Asked for before any field is written, so a failure leaves the caller's structure untouched.
    if (!display_mode(&m)) return D3DERR_NOTAVAILABLE;
    mode->Width = m.width;
    mode->Height = m.height;
    mode->RefreshRate = m.refresh_hz;
    mode->Format = D3DFMT_X8R8G8B8;
    return D3D_OK;
  }

  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL, D3DMULTISAMPLE_TYPE ms,
                                     DWORD* levels) override {
    // Cleared before the checks so that every failure reports zero levels; the pointer may be
    // null.
    if (levels) *levels = 0;
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    bool colour = format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
    bool depth = format == D3DFMT_D24S8 || format == D3DFMT_D24X8 || format == D3DFMT_D16;
    if (!colour && !depth) return D3DERR_NOTAVAILABLE;
    if (ms == D3DMULTISAMPLE_NONE || (ms >= D3DMULTISAMPLE_2_SAMPLES && ms <= D3DMULTISAMPLE_4_SAMPLES)) {
      if (levels) *levels = 1;
      return D3D_OK;
    }
    if (ms == D3DMULTISAMPLE_NONMASKABLE) {
      if (levels) *levels = kNonMaskableLevels;
      return D3D_OK;
    }
    return D3DERR_NOTAVAILABLE;
  }

  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags, D3DPRESENT_PARAMETERS* pp,
                       IDirect3DDevice9** out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (adapter != 0 || !pp) return D3DERR_INVALIDCALL;
    if (type == D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
    if (type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    DWORD vp = flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                        D3DCREATE_MIXED_VERTEXPROCESSING);
    // Exactly one mode must be set: none, or software and hardware together, matches no case.
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        vp != D3DCREATE_MIXED_VERTEXPROCESSING)
      return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS p = *pp;
    // The device window takes precedence; the focus window is only the fallback.
    HWND window = p.hDeviceWindow ? p.hDeviceWindow : focus;
    if (!window || !window_exists(window)) return D3DERR_INVALIDCALL;
    HRESULT hr = check_present_parameters(&p, window);
    if (hr != D3D_OK) return hr;
    // Comes after all validation, so rejected parameters never switch the window to fullscreen.
    if (!p.Windowed && !set_window_fullscreen(window, true, p.BackBufferWidth, p.BackBufferHeight))
      return D3DERR_NOTAVAILABLE;

    *out = new Device(window, p, sample_count(p.MultiSampleType, p.MultiSampleQuality));
    *pp = p;
    return D3D_OK;
  }

 private:
  // Private, so that outside code has to end the object's life through Release.
  ~Direct3D() override = default;
  std::atomic<ULONG> count_{1};
};

}  // namespace
}  // namespace platform::d3d9

IDirect3D9* WINAPI Direct3DCreate9(UINT sdk) {
  // The top bit is ignored, so 0x80000020 is accepted as 32.
  UINT version = sdk & ~0x80000000u;
  if (version != 31 && version != 32) return nullptr;
  return new platform::d3d9::Direct3D();
}
