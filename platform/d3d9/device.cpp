/*
 * Implements the Direct3D 9 device over a renderer that works in ordinary memory with worker
 * threads. Setters check their arguments, store the state in tables and raise dirty flags for the
 * groups of derived state that a change affects. Clears are handed to the renderer as commands, so
 * code that reads target pixels or swaps a target flushes it first. The two targets are bound with
 * counted references, while textures, buffers, shaders and declarations are bound through hold()
 * and drop(). Calls with bad arguments return D3DERR_INVALIDCALL.
 */
#include "platform/d3d9/device.h"

#include <SDL2/SDL.h>
#include <platform/present_target.h>
#include <platform/testing.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/d3d9/fvf.h"
#include "platform/d3d9/output_merger.h"
#include "platform/d3d9/shader/shader_stages.h"

namespace platform::d3d9 {

namespace {
// Zero means that no count was chosen, and configured_worker_threads() then asks the hardware.
std::atomic<unsigned> g_worker_threads{0};

// State tables hold DWORDs, so a float state is kept as its bit pattern: 1.0f is stored as
// 0x3F800000. A plain conversion would store 1, which reads back as a tiny denormal.
DWORD float_bits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

const D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

template <class T>
void rebind(T*& slot, T* value) {
  // The new object is referenced before the old one is released, so rebinding the object already
  // in the slot cannot destroy it in between. Either pointer may be null.
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

// Binds what the device holds without a reference (everything but the targets).
template <class T>
void hold_bound(T*& slot, T* value) {
  if (value) value->hold();
  if (slot) slot->drop();
  slot = value;
}
// Chosen over the template when the slot has the interface type, which has no hold() or drop().
// The local Texture pointer makes the inner call pick the template, so this overload does not call
// itself, and the slot is then written in its own type.
void hold_bound(IDirect3DBaseTexture9*& slot, IDirect3DBaseTexture9* value) {
  Texture* held = static_cast<Texture*>(slot);
  hold_bound(held, static_cast<Texture*>(value));
  slot = value;
}

// Returns a bound object with a reference for the caller (NULL when nothing is bound).
template <class T, class I>
HRESULT get_bound(T* bound, I** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = bound;
  if (bound) bound->AddRef();
  return D3D_OK;
}

// Binds an object of this device (or NULL).
template <class T, class I>
HRESULT set_bound(const Device* device, T*& slot, I* object) {
  T* o = static_cast<T*>(object);
  // A foreign object is refused before the slot is touched, so the previous binding survives the
  // failed call. Null passes the check and unbinds.
  if (o && o->device() != device) return D3DERR_INVALIDCALL;
  hold_bound(slot, o);
  return D3D_OK;
}
}  // namespace

unsigned configured_worker_threads() {
  // hardware_concurrency() may return 0 when it cannot tell, hence the floor of one. The cap
  // applies to both sources: a chosen count of 100 gives 64.
  unsigned n = g_worker_threads.load();
  if (n == 0) n = std::max(1u, std::thread::hardware_concurrency());
  return std::min(n, 64u);
}

// Packs the two sampler ranges of the API into consecutive slots: 0 to 15 stay as they are, the
// displacement sampler (256) becomes 16 and the vertex samplers (257 to 260) become 17 to 20.
// Anything else gives -1, which callers must test before indexing.
int sampler_slot(DWORD sampler) {
  if (sampler < 16) return int(sampler);
  if (sampler >= D3DDMAPSAMPLER && sampler <= D3DVERTEXTEXTURESAMPLER3) return int(16 + sampler - D3DDMAPSAMPLER);
  return -1;
}

unsigned sample_count(D3DMULTISAMPLE_TYPE type, DWORD quality) {
  // For the non-maskable type the quality level selects the count, clamped to 2..4: level 0 gives
  // 2, level 3 gives 3, level 9 gives 4.
  if (type == D3DMULTISAMPLE_NONMASKABLE) return std::max<unsigned>(2, std::min<DWORD>(quality, 4));
  if (type >= D3DMULTISAMPLE_2_SAMPLES && type <= D3DMULTISAMPLE_4_SAMPLES) return unsigned(type);
  return 1;
}

// The link exists before the first surface because each surface is constructed with it. The
// renderer's worker count is read here, so a later change of the configured count does not reach
// this renderer through the constructor.
Device::Device(HWND window, const D3DPRESENT_PARAMETERS& params, unsigned samples)
    : link_(std::make_shared<DeviceLink>()), window_(window), params_(params), renderer_(configured_worker_threads()) {
  link_->device = this;
  back_buffer_ =
      new Surface(link_, nullptr, params.BackBufferWidth, params.BackBufferHeight, params.BackBufferFormat,
                  D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, params.MultiSampleType, params.MultiSampleQuality, samples);
  if (params.EnableAutoDepthStencil)
    auto_depth_ =
        new Surface(link_, nullptr, params.BackBufferWidth, params.BackBufferHeight, params.AutoDepthStencilFormat,
                    D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, params.MultiSampleType, params.MultiSampleQuality, samples);
  // The targets now carry a binding reference besides the one the device keeps in back_buffer_ and
  // auto_depth_, so binding another target does not destroy these surfaces.
  rebind(render_target_, back_buffer_);
  rebind(depth_stencil_, auto_depth_);
  // Must follow the surface creation: the default of D3DRS_ZENABLE depends on auto_depth_, and
  // reset_viewport() reads the size of the bound target.
  set_defaults();
  reset_viewport();
}

Device::~Device() {
  // Queued work may still draw into the targets, so it is finished before anything is unbound.
  renderer_.flush();
  for (auto& t : textures_) hold_bound(t, static_cast<IDirect3DBaseTexture9*>(nullptr));
  for (auto& s : streams_) hold_bound(s.buffer, static_cast<VertexBuffer*>(nullptr));
  hold_bound(indices_, static_cast<IndexBuffer*>(nullptr));
  hold_bound(declaration_, static_cast<VertexDeclaration*>(nullptr));
  hold_bound(vertex_shader_, static_cast<VertexShader*>(nullptr));
  hold_bound(pixel_shader_, static_cast<PixelShader*>(nullptr));
  rebind(render_target_, static_cast<Surface*>(nullptr));
  rebind(depth_stencil_, static_cast<Surface*>(nullptr));
  // The link is shared, so whoever still holds it after the device is gone finds a null device
  // instead of a dangling pointer.
  link_->device = nullptr;
  // These give up the device's own references; the binding references went with the rebind() calls
  // above.
  if (back_buffer_) back_buffer_->Release();
  if (auto_depth_) auto_depth_->Release();
  if (!params_.Windowed && window_) set_window_fullscreen(window_, false, 0, 0);
}

// Writes the tables directly and raises no dirty flags. Each table is zeroed first, so a state not
// named below starts at 0.
void Device::set_defaults() {
  DWORD* rs = render_states_;
  std::fill(rs, rs + kRenderStates, 0);
  // Depth testing starts enabled only when the device was created with its own depth surface.
  rs[D3DRS_ZENABLE] = auto_depth_ ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = TRUE;
  rs[D3DRS_ALPHATESTENABLE] = FALSE;
  rs[D3DRS_LASTPIXEL] = TRUE;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAREF] = 0;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_FOGTABLEMODE] = D3DFOG_NONE;
  rs[D3DRS_FOGSTART] = float_bits(0.0f);
  rs[D3DRS_FOGEND] = float_bits(1.0f);
  rs[D3DRS_FOGDENSITY] = float_bits(1.0f);
  rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_STENCILMASK] = 0xFFFFFFFF;
  rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
  rs[D3DRS_CLIPPING] = TRUE;
  rs[D3DRS_LIGHTING] = TRUE;
  rs[D3DRS_FOGVERTEXMODE] = D3DFOG_NONE;
  rs[D3DRS_COLORVERTEX] = TRUE;
  rs[D3DRS_LOCALVIEWER] = TRUE;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_POINTSIZE] = float_bits(1.0f);
  rs[D3DRS_POINTSIZE_MIN] = float_bits(1.0f);
  rs[D3DRS_POINTSCALE_A] = float_bits(1.0f);
  rs[D3DRS_POINTSCALE_B] = float_bits(0.0f);
  rs[D3DRS_POINTSCALE_C] = float_bits(0.0f);
  rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
  rs[D3DRS_PATCHEDGESTYLE] = D3DPATCHEDGE_DISCRETE;
  rs[D3DRS_DEBUGMONITORTOKEN] = D3DDMT_ENABLE;
  rs[D3DRS_POINTSIZE_MAX] = float_bits(64.0f);
  rs[D3DRS_COLORWRITEENABLE] = 0xF;
  rs[D3DRS_TWEENFACTOR] = float_bits(0.0f);
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  rs[D3DRS_POSITIONDEGREE] = D3DDEGREE_CUBIC;
  rs[D3DRS_NORMALDEGREE] = D3DDEGREE_LINEAR;
  rs[D3DRS_MINTESSELLATIONLEVEL] = float_bits(1.0f);
  rs[D3DRS_MAXTESSELLATIONLEVEL] = float_bits(1.0f);
  rs[D3DRS_ADAPTIVETESS_Z] = float_bits(1.0f);
  rs[D3DRS_CCW_STENCILFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_CCW_STENCILZFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_COLORWRITEENABLE1] = 0xF;
  rs[D3DRS_COLORWRITEENABLE2] = 0xF;
  rs[D3DRS_COLORWRITEENABLE3] = 0xF;
  rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFF;
  rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
  rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;

  for (int s = 0; s < kStages; ++s) {
    DWORD* ts = stage_states_[s];
    std::fill(ts, ts + kStageStates, 0);
    // Only stage 0 is active by default: it multiplies the texture with the current colour and
    // takes alpha from the texture. A disabled colour operation at stage 1 ends the cascade there.
    ts[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Each stage starts with the coordinate set of its own number, so stage 2 reads set 2.
    ts[D3DTSS_TEXCOORDINDEX] = DWORD(s);
    ts[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
    ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    ts[D3DTSS_CONSTANT] = 0xFFFFFFFF;
  }
  for (auto& ss : sampler_states_) {
    std::fill(ss, ss + kSamplerStates, 0);
    ss[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
    ss[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    ss[D3DSAMP_BORDERCOLOR] = 0;
    ss[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    ss[D3DSAMP_MIPMAPLODBIAS] = float_bits(0.0f);
    ss[D3DSAMP_MAXMIPLEVEL] = 0;
    ss[D3DSAMP_MAXANISOTROPY] = 1;
  }
  for (auto& m : world_) m = kIdentity;
  view_ = projection_ = kIdentity;
  for (auto& m : texture_transform_) m = kIdentity;
}

// Covers the whole bound target with the full depth range. It needs render_target_ to be set, and
// discards a viewport chosen by the caller.
void Device::reset_viewport() {
  viewport_ = D3DVIEWPORT9{0, 0, render_target_->width, render_target_->height, 0.0f, 1.0f};
}

void Device::finish_rendering() { renderer_.flush(); }

namespace {

// Averages each pixel's K samples per channel, rounded to nearest.
template <unsigned K>
void average_samples(const uint32_t* samples, uint32_t* out, size_t pixels) {
  // This branch serves K of 2 and 4 only: K = 1 would also pass the power-of-two test but get the
  // shift for 4. resolve() handles single samples before coming here.
  if constexpr ((K & (K - 1)) == 0) {
    // Two channels at a time in 16-bit fields (sums stay below 2^11), divided by a shift
    // that the masks keep from crossing into the next field.
    constexpr unsigned kShift = K == 2 ? 1 : 2;
    // Half of K in both 16-bit fields, added before the shift so that it rounds to nearest. For K
    // = 2, samples 10 and 13 give (1 + 10 + 13) >> 1 = 12.
    constexpr uint32_t kHalf = (K / 2) * 0x00010001u;
    for (size_t i = 0; i < pixels; ++i) {
      const uint32_t* p = samples + i * K;
      uint32_t rb = kHalf, ag = kHalf;
      for (unsigned j = 0; j < K; ++j) {
        rb += p[j] & 0x00FF00FFu;
        ag += (p[j] >> 8) & 0x00FF00FFu;
      }
      // The shift moves low bits of the upper field into the top of the lower one; the mask
      // removes them. With four samples of 255 a field holds 1022, and 1022 >> 2 is 255, so no
      // channel overflows.
      out[i] = ((rb >> kShift) & 0x00FF00FFu) | (((ag >> kShift) & 0x00FF00FFu) << 8);
    }
    return;
  }
  for (size_t i = 0; i < pixels; ++i) {
    const uint32_t* p = samples + i * K;
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      unsigned sum = 0;
      for (unsigned j = 0; j < K; ++j) sum += (p[j] >> shift) & 0xFF;
      // Adding K / 2 before the division rounds to nearest: for three samples 10, 10 and 12 the
      // sum is 32, and (32 + 1) / 3 gives 11.
      result |= ((sum + K / 2) / K) << shift;
    }
    out[i] = result;
  }
}

// Turns the run-time count into a compile-time one so the inner loops have a fixed length. Counts
// other than 2 and 3 are treated as 4.
void average_samples(unsigned k, const uint32_t* samples, uint32_t* out, size_t pixels) {
  switch (k) {
    case 2:
      return average_samples<2>(samples, out, pixels);
    case 3:
      return average_samples<3>(samples, out, pixels);
    default:
      return average_samples<4>(samples, out, pixels);
  }
}

}  // namespace

void Device::resolve(Surface* s, std::vector<uint32_t>& out) {
  // The samples are read straight from the surface, so queued draws and clears have to land first.
  renderer_.flush();
  size_t n = size_t(s->width) * s->height;
  out.resize(n);
  unsigned k = s->samples;
  if (k == 1) {
    std::memcpy(out.data(), s->color.data(), n * sizeof(uint32_t));
    return;
  }
  // Bands of rows on the workers; each pixel is averaged alone, so the split changes nothing.
  constexpr size_t kBandRows = 16;
  const uint32_t* samples = s->color.data();
  uint32_t* target = out.data();
  size_t width = s->width, height = s->height;
  // Rounded up so that a partial band is included: 50 rows make 4 bands, the last with only 2
  // rows, which the std::min below accounts for.
  unsigned bands = unsigned((height + kBandRows - 1) / kBandRows);
  renderer_.run_parallel(bands, [=](unsigned band) {
    size_t y0 = band * kBandRows, rows = std::min(kBandRows, height - y0);
    // The source offset is scaled by k because the samples of one pixel lie next to each other;
    // the target has one value per pixel. Bands write separate rows, so the workers need no lock.
    average_samples(k, samples + y0 * width * k, target + y0 * width, rows * width);
  });
}

// --- IUnknown

HRESULT Device::QueryInterface(REFIID riid, void** object) { return query_unknown(this, riid, object); }

ULONG Device::AddRef() { return ++count_; }

ULONG Device::Release() {
  // The count is copied to a local because count_ is gone once the object has deleted itself.
  ULONG n = --count_;
  if (n == 0) delete this;
  return n;
}

// --- Scenes, clear, present

HRESULT Device::BeginScene() {
  // Scenes do not nest: a second BeginScene without an EndScene fails and leaves the open scene as
  // it was.
  if (in_scene_) return D3DERR_INVALIDCALL;
  in_scene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!in_scene_) return D3DERR_INVALIDCALL;
  in_scene_ = false;
  return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  if (flags & ~DWORD(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) return D3DERR_INVALIDCALL;
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth_stencil_) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && !depth_stencil_->has_stencil()) return D3DERR_INVALIDCALL;
  // Written as a negated range test so that NaN is refused too; comparing z < 0 or z > 1 would let
  // it through. The depth value is not checked when only colour or stencil is cleared.
  if ((flags & D3DCLEAR_ZBUFFER) && !(z >= 0.0f && z <= 1.0f)) return D3DERR_INVALIDCALL;
  // The runtime clears nothing for a list without a count, and the viewport for a count
  // without a list.
  if (count == 0 && rects) return D3D_OK;
  if (!rects) count = 0;
  if (flags == 0) return D3D_OK;
  // The renderer must know the current targets before it receives a clear, since the command
  // itself names none.
  set_targets_for_drawing();

  // The viewport bounds every clear; the scissor rectangle (the full target) too when on.
  int vx0 = int(viewport_.X), vy0 = int(viewport_.Y);
  int vx1 = int(viewport_.X + viewport_.Width), vy1 = int(viewport_.Y + viewport_.Height);
  ClearCommand c{};
  c.flags = flags;
  // The colour is written as a draw would write it: encoded to sRGB when that is on.
  if (render_states_[D3DRS_SRGBWRITEENABLE]) color = srgb_encoded(color);
  // A target whose alpha reads as one keeps 0xFF in its alpha byte, whatever alpha the caller
  // passed.
  c.color = render_target_->alpha_is_one() ? (color | 0xFF000000u) : color;
  // Without a depth surface both fields keep their zero from the initialisation; the checks above
  // have already refused a depth or stencil clear in that case.
  if (depth_stencil_) {
    c.depth = depth_code(z, depth_stencil_->depth_max());
    c.stencil = uint8_t(stencil & 0xFF);
  }
  // Clips one rectangle to the viewport and queues it. With a 640 x 200 viewport at the origin,
  // (-10, 5)-(50, 300) becomes (0, 5)-(50, 200). A rectangle left empty or given inverted is
  // dropped without an error. The command is reused, so only its corners change between calls.
  auto emit = [&](int x0, int y0, int x1, int y1) {
    c.x0 = std::max(x0, vx0);
    c.y0 = std::max(y0, vy0);
    c.x1 = std::min(x1, vx1);
    c.y1 = std::min(y1, vy1);
    if (c.x0 < c.x1 && c.y0 < c.y1) renderer_.clear(c);
  };
  if (count == 0) {
    emit(vx0, vy0, vx1, vy1);
  } else {
    for (DWORD i = 0; i < count; ++i) emit(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
  }
  return D3D_OK;
}

HRESULT Device::Present(const RECT*, const RECT*, HWND override_window, const RGNDATA*) {
  HWND target = override_window ? override_window : window_;
  // One sample per pixel: the back buffer is the frame, shown as it is and copied only
  // when the frame is kept; more samples are resolved into the kept frame.
  const uint32_t* frame;
  if (back_buffer_->samples == 1 && !keep_presented_frames_) {
    // The pointer taken next refers to the live back buffer, so all queued work must be in it
    // before it is shown.
    renderer_.flush();
    frame = back_buffer_->color.data();
  } else {
    resolve(back_buffer_, last_frame_);
    frame = last_frame_.data();
  }
  // Placed after the flush and the copy, so that a device without a window still fills last_frame_
  // when frames are kept.
  if (!target) return D3D_OK;  // a test device without a window
  // Waiting for the vertical blank is requested only in full screen, and there only if the caller
  // did not ask for immediate presentation.
  bool vblank = !params_.Windowed && params_.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE;
  present_frame(target, frame, back_buffer_->width, back_buffer_->height, vblank);
  return D3D_OK;
}

BOOL Device::ShowCursor(BOOL show) {
  // The pointer over the device's window follows the device cursor's visibility.
  BOOL previous = cursor_shown_ ? TRUE : FALSE;
  cursor_shown_ = show != FALSE;
  if (window_) SDL_ShowCursor(cursor_shown_ ? SDL_ENABLE : SDL_DISABLE);
  return previous;
}

HRESULT Device::GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // There is a single swap chain with a single back buffer, so index 0 of chain 0 is the only
  // valid request.
  if (swap_chain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO) return D3DERR_INVALIDCALL;
  back_buffer_->AddRef();
  *out = back_buffer_;
  return D3D_OK;
}

// --- Resource creation

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** out, HANDLE* shared) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (shared) return D3DERR_INVALIDCALL;
  if (width == 0 || height == 0 || width > 8192 || height > 8192) return D3DERR_INVALIDCALL;
  if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
  if (usage & ~DWORD(D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY))
    return D3DERR_INVALIDCALL;
  if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_AUTOGENMIPMAP) && pool == D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  // Generated mip levels are not the caller's to count: levels may be 0 or 1 here, while 2 or more
  // is refused.
  if ((usage & D3DUSAGE_AUTOGENMIPMAP) && levels > 1) return D3DERR_INVALIDCALL;
  *out = new Texture(link_, width, height, levels, usage, format, pool);
  return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                          DWORD quality, BOOL, IDirect3DSurface9** out, HANDLE* shared) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (shared) return D3DERR_INVALIDCALL;
  if (width == 0 || height == 0 || width > 8192 || height > 8192) return D3DERR_INVALIDCALL;
  if (format != D3DFMT_D24S8 && format != D3DFMT_D24X8 && format != D3DFMT_D16) return D3DERR_INVALIDCALL;
  if (ms == D3DMULTISAMPLE_NONMASKABLE) {
    // Quality levels have a meaning only for the non-maskable type, where they select the sample
    // count; the other accepted types insist on 0.
    if (quality >= kNonMaskableLevels) return D3DERR_INVALIDCALL;
  } else if (ms == D3DMULTISAMPLE_NONE || (ms >= D3DMULTISAMPLE_2_SAMPLES && ms <= D3DMULTISAMPLE_4_SAMPLES)) {
    if (quality != 0) return D3DERR_INVALIDCALL;
  } else {
    return D3DERR_INVALIDCALL;
  }
  *out = new Surface(link_, nullptr, width, height, format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, ms, quality,
                     sample_count(ms, quality));
  return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                                   HANDLE* shared) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (shared || length == 0) return D3DERR_INVALIDCALL;
  if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  // Lets a chosen creation fail: with 2 to skip and 1 to fail, two calls pass, the third returns
  // D3DERR_OUTOFVIDEOMEMORY and the fourth passes again. Calls refused by the checks above use up
  // neither counter, but one refused for its vertex format below has already been counted.
  if (vertex_buffers_to_skip_ > 0) {
    --vertex_buffers_to_skip_;
  } else if (vertex_buffers_to_fail_ > 0) {
    --vertex_buffers_to_fail_;
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  if (fvf != 0) {
    FvfLayout layout;
    if (!describe_fvf(fvf, &layout)) return D3DERR_INVALIDCALL;
    // A buffer declared with a vertex format must have room for at least one whole vertex; with a
    // stride of 24, a length of 20 is refused.
    if (layout.has_position && length < layout.stride) return D3DERR_INVALIDCALL;
  }
  *out = new VertexBuffer(link_, length, usage, fvf, pool);
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** out,
                                  HANDLE* shared) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (shared || length == 0) return D3DERR_INVALIDCALL;
  if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  *out = new IndexBuffer(link_, length, usage, format, pool);
  return D3D_OK;
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!elements) return D3DERR_INVALIDCALL;
  std::vector<D3DVERTEXELEMENT9> list;
  for (int i = 0;; ++i) {
    // The list carries no length, only an end marker, so this bound keeps a list without a marker
    // from being read on and on.
    if (i >= MAXD3DDECLLENGTH) return D3DERR_INVALIDCALL;
    const D3DVERTEXELEMENT9& e = elements[i];
    // Stream 0xFF is the end marker. It is tested before the range checks, which would otherwise
    // refuse it as an invalid stream.
    if (e.Stream == 0xFF) break;
    if (e.Stream >= kStreams || e.Type > D3DDECLTYPE_FLOAT16_4 || e.Method > D3DDECLMETHOD_LOOKUPPRESAMPLED ||
        e.Usage > D3DDECLUSAGE_SAMPLE || (e.Offset & 3))
      return D3DERR_INVALIDCALL;
    // A usage with its index may appear only once, even across streams; TEXCOORD 0 and TEXCOORD 1
    // can coexist, two TEXCOORD 0 cannot.
    for (const D3DVERTEXELEMENT9& other : list)
      if (other.Usage == e.Usage && other.UsageIndex == e.UsageIndex) return D3DERR_INVALIDCALL;
    list.push_back(e);
  }
  *out = new VertexDeclaration(link_, std::move(list));
  return D3D_OK;
}

namespace {

// Validates and translates a token stream; the stream is copied (callers reuse the buffer).
template <class Object, class Interface>
HRESULT create_shader(const Link& link, shader::Kind kind, const DWORD* function, Interface** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!function) return D3DERR_INVALIDCALL;
  // The caller gives no length for the token stream, so a maximum is passed along.
  shader::CreateResult created = shader::create_program(kind, function, kMaxShaderTokens);
  if (!created.program) return D3DERR_INVALIDCALL;
  // The number of tokens is known only from the translated program, so the copy has to come after
  // the translation. It must also precede the move of created.program in the next statement.
  std::vector<DWORD> tokens(function, function + created.program->info().token_count);
  *out = new Object(link, std::move(tokens), std::move(created.program));
  return D3D_OK;
}

}  // namespace

HRESULT Device::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** out) {
  return create_shader<VertexShader>(link_, shader::Kind::Vertex, function, out);
}

HRESULT Device::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** out) {
  return create_shader<PixelShader>(link_, shader::Kind::Pixel, function, out);
}

// --- Targets, viewport, read-back

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // Only target 0 exists. Indices 1 to 3 are valid in the API but have nothing bound, so they
  // report "not found" rather than a bad argument.
  if (index != 0) return index < 4 ? D3DERR_NOTFOUND : D3DERR_INVALIDCALL;
  render_target_->AddRef();
  *out = render_target_;
  return D3D_OK;
}

HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  if (index != 0 || !surface) return D3DERR_INVALIDCALL;
  Surface* s = static_cast<Surface*>(surface);
  // Requires a colour surface of this device made for rendering. Nothing has changed yet when this
  // fails, so the old target stays bound.
  if (s->device() != this || !(s->usage & D3DUSAGE_RENDERTARGET) || s->is_depth()) return D3DERR_INVALIDCALL;
  // Queued work draws into the old target, which this may release.
  if (s != render_target_) renderer_.flush();
  rebind(render_target_, s);
  // A new target always resets the viewport to its full size, even if the same surface is set
  // again. Callers wanting a smaller viewport must set it afterwards.
  reset_viewport();
  dirty_ |= kDirtyTargets;
  return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!depth_stencil_) return D3DERR_NOTFOUND;
  depth_stencil_->AddRef();
  *out = depth_stencil_;
  return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  Surface* s = static_cast<Surface*>(surface);
  if (s && (s->device() != this || !s->is_depth())) return D3DERR_INVALIDCALL;
  // As with the colour target, queued work may still use the surface that rebind() is about to
  // release. Null is allowed and leaves no depth surface; the viewport is kept either way.
  if (s != depth_stencil_) renderer_.flush();
  rebind(depth_stencil_, s);
  dirty_ |= kDirtyTargets;
  return D3D_OK;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* dest) {
  Surface* src = static_cast<Surface*>(target);
  Surface* dst = static_cast<Surface*>(dest);
  if (!src || !dst || src->device() != this || dst->device() != this) return D3DERR_INVALIDCALL;
  if (!(src->usage & D3DUSAGE_RENDERTARGET) || src->is_depth() || src->samples != 1) return D3DERR_INVALIDCALL;
  if (dst->pool != D3DPOOL_SYSTEMMEM || dst->is_depth() || dst->locked) return D3DERR_INVALIDCALL;
  if (dst->width != src->width || dst->height != src->height || dst->format != src->format) return D3DERR_INVALIDCALL;
  // Earlier draws have to be in the source before it is copied. Equal size and format, checked
  // above, let the whole pixel vector be assigned at once.
  renderer_.flush();
  dst->color = src->color;
  ++dst->content_version;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport) {
  if (!viewport) return D3DERR_INVALIDCALL;
  *viewport = viewport_;
  return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* v) {
  if (!v) return D3DERR_INVALIDCALL;
  // Summed in 64 bits because the UINT sum could wrap: X = 0xFFFFFFFF with a width of 2 would give
  // 1 and pass the bounds test.
  uint64_t right = uint64_t(v->X) + v->Width, bottom = uint64_t(v->Y) + v->Height;
  if (right > render_target_->width || bottom > render_target_->height) return D3DERR_INVALIDCALL;
  if (v->Width == 0 || v->Height == 0) return D3DERR_INVALIDCALL;
  // The negated form also refuses NaN. MinZ may be larger than MaxZ, since each is checked only
  // against 0..1.
  if (!(v->MinZ >= 0.0f && v->MinZ <= 1.0f && v->MaxZ >= 0.0f && v->MaxZ <= 1.0f)) return D3DERR_INVALIDCALL;
  viewport_ = *v;
  dirty_ |= kDirtyTargets;
  return D3D_OK;
}

// --- States

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  // World matrices occupy the values 256 to 511, so 256 is the usual world matrix and 257 is
  // world_[1], one of those used for vertex blending.
  DWORD s = DWORD(state);
  if (s == D3DTS_VIEW)
    view_ = *matrix;
  else if (s == D3DTS_PROJECTION)
    projection_ = *matrix, dirty_ |= kDirtyRender;  // fog reads w for a perspective projection
  else if (s >= D3DTS_TEXTURE0 && s <= D3DTS_TEXTURE7)
    texture_transform_[s - D3DTS_TEXTURE0] = *matrix;
  else if (s >= 256 && s < 512)
    world_[s - 256] = *matrix;
  else
    return D3DERR_INVALIDCALL;
  // Raised for every accepted matrix without comparing it to the old one. An unknown state has
  // already returned and leaves the flags alone.
  dirty_ |= kDirtyTransforms;
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  DWORD s = DWORD(state);
  if (s == D3DTS_VIEW)
    *matrix = view_;
  else if (s == D3DTS_PROJECTION)
    *matrix = projection_;
  else if (s >= D3DTS_TEXTURE0 && s <= D3DTS_TEXTURE7)
    *matrix = texture_transform_[s - D3DTS_TEXTURE0];
  else if (s >= 256 && s < 512)
    *matrix = world_[s - 256];
  else
    return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  if (DWORD(state) >= kRenderStates) return D3DERR_INVALIDCALL;
  // The comparison has to come before the store. Setting a state to the value it already has
  // raises no flag, so such calls force no rebuild.
  if (render_states_[state] != value) dirty_ |= render_state_groups(state);
  render_states_[state] = value;
  return D3D_OK;
}

// Maps a render state to the groups of derived state that depend on it. Returning 0 is right only
// for a state that nothing caches, because a change would otherwise go unnoticed. States without a
// case of their own fall into kDirtyRender, so a state read by another group needs its own entry.
uint32_t Device::render_state_groups(DWORD state) {
  switch (state) {
    // Read at the draw call only.
    case D3DRS_CULLMODE:
    case D3DRS_FILLMODE:
      return 0;
    // Inputs of the fixed-function vertex stage alone.
    case D3DRS_LIGHTING:
    case D3DRS_COLORVERTEX:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_LOCALVIEWER:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_AMBIENT:
    case D3DRS_FOGVERTEXMODE:
    case D3DRS_RANGEFOGENABLE:
      return kDirtyVertexStates;
    // Read with the texture stages.
    case D3DRS_TEXTUREFACTOR:
    case D3DRS_SPECULARENABLE:
      return kDirtyStages;
    default:
      // Two ranges are needed because the enumeration does not number the wrap states
      // consecutively: WRAP0 to WRAP7 are 128 to 135, while WRAP8 to WRAP15 are 198 to 205.
      if ((state >= D3DRS_WRAP0 && state <= D3DRS_WRAP7) || (state >= D3DRS_WRAP8 && state <= D3DRS_WRAP15))
        return kDirtyStages;
      return kDirtyRender;
    case D3DRS_ZENABLE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ZFUNC:
    case D3DRS_DEPTHBIAS:
    case D3DRS_SLOPESCALEDEPTHBIAS:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
    case D3DRS_ALPHAREF:
    case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK:
    case D3DRS_TWOSIDEDSTENCILMODE:
    case D3DRS_CCW_STENCILFAIL:
    case D3DRS_CCW_STENCILZFAIL:
    case D3DRS_CCW_STENCILPASS:
    case D3DRS_CCW_STENCILFUNC:
      return kDirtyDepth;
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SEPARATEALPHABLENDENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_BLENDOP:
    case D3DRS_SRCBLENDALPHA:
    case D3DRS_DESTBLENDALPHA:
    case D3DRS_BLENDOPALPHA:
    case D3DRS_BLENDFACTOR:
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_MULTISAMPLEANTIALIAS:
    case D3DRS_SRGBWRITEENABLE:
      return kDirtyBlend;
    // Fog feeds both: the vertex stage reads it through the tracked state.
    case D3DRS_FOGENABLE:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
      return kDirtyRender | kDirtyVertexStates;
  }
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (!value || DWORD(state) >= kRenderStates) return D3DERR_INVALIDCALL;
  *value = render_states_[state];
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  // Stage state types start at 1, so 0 is refused although the table has a slot for it.
  if (stage >= kStages || DWORD(type) < 1 || DWORD(type) >= kStageStates) return D3DERR_INVALIDCALL;
  // Vertex states are included because the stage table also holds the coordinate index and the
  // texture transform flags, which steer fixed-function vertex processing.
  if (stage_states_[stage][type] != value) dirty_ |= kDirtyStages | kDirtyVertexStates;
  stage_states_[stage][type] = value;
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (!value || stage >= kStages || DWORD(type) < 1 || DWORD(type) >= kStageStates) return D3DERR_INVALIDCALL;
  *value = stage_states_[stage][type];
  return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  int slot = sampler_slot(sampler);
  // The slot is checked first because sampler_slot() returns -1 for unknown samplers, which must
  // never reach the table index below.
  if (slot < 0 || DWORD(type) < 1 || DWORD(type) >= kSamplerStates) return D3DERR_INVALIDCALL;
  if (sampler_states_[slot][type] != value) dirty_ |= kDirtyStages;
  sampler_states_[slot][type] = value;
  return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  int slot = sampler_slot(sampler);
  if (!value || slot < 0 || DWORD(type) < 1 || DWORD(type) >= kSamplerStates) return D3DERR_INVALIDCALL;
  *value = sampler_states_[slot][type];
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  int slot = sampler_slot(stage);
  if (slot < 0) return D3DERR_INVALIDCALL;
  if (texture && static_cast<Texture*>(texture)->device() != this) return D3DERR_INVALIDCALL;
  // Compared before hold_bound() overwrites the slot. Only a different texture raises the flag;
  // new contents in the same texture are not noticed here.
  if (textures_[slot] != texture) dirty_ |= kDirtyStages;
  hold_bound(textures_[slot], texture);
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** out) {
  int slot = sampler_slot(stage);
  if (slot < 0) return D3DERR_INVALIDCALL;
  return get_bound(textures_[slot], out);
}

// --- Shaders and constants

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader) {
  dirty_ |= kDirtyStages;  // wrapping follows the stage's own coordinate set
  return set_bound<VertexShader>(this, vertex_shader_, shader);
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** out) { return get_bound(vertex_shader_, out); }

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader) {
  // Raised before set_bound() validates the shader, so even a refused call causes a rebuild, which
  // costs time but changes no result.
  dirty_ |= kDirtyStages;
  return set_bound<PixelShader>(this, pixel_shader_, shader);
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** out) { return get_bound(pixel_shader_, out); }

namespace {
template <int N>
HRESULT copy_constants(float (*registers)[4], UINT start, const float* data, UINT count) {
  // The sum is taken in 64 bits so that a huge start cannot wrap around and pass. A range may end
  // exactly at N; with N = 256, start 250 and count 6 is accepted and count 7 is not. One register
  // is four floats, hence the 16 bytes each.
  if (!data || uint64_t(start) + count > uint64_t(N)) return D3DERR_INVALIDCALL;
  std::memcpy(registers[start], data, size_t(count) * 16);
  return D3D_OK;
}
template <int N>
HRESULT read_constants(const float (*registers)[4], UINT start, float* data, UINT count) {
  if (!data || uint64_t(start) + count > uint64_t(N)) return D3DERR_INVALIDCALL;
  std::memcpy(data, registers[start], size_t(count) * 16);
  return D3D_OK;
}
}  // namespace

HRESULT Device::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
  return copy_constants<kVertexConstants>(vs_constants_, start, data, count);
}
HRESULT Device::GetVertexShaderConstantF(UINT start, float* data, UINT count) {
  return read_constants<kVertexConstants>(vs_constants_, start, data, count);
}
HRESULT Device::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
  // Draws capture the constants only with a pixel shader bound (binding one is a change).
  if (pixel_shader_) dirty_ |= kDirtyConstants;
  return copy_constants<kPixelConstants>(ps_constants_, start, data, count);
}
HRESULT Device::GetPixelShaderConstantF(UINT start, float* data, UINT count) {
  return read_constants<kPixelConstants>(ps_constants_, start, data, count);
}

// --- Vertex input

HRESULT Device::SetFVF(DWORD fvf) {
  // The declaration must be absent as well: with one bound, setting even the same format has to
  // unbind it.
  if (fvf == fvf_ && !declaration_) return D3D_OK;  // callers often set it before every draw
  FvfLayout layout;
  if (fvf != 0 && !describe_fvf(fvf, &layout)) return D3DERR_INVALIDCALL;
  // Reached only after the format has been described successfully, so a bad format leaves the old
  // one in use. A format of 0 stores an empty layout.
  fvf_ = fvf;
  fvf_layout_ = std::move(layout);
  // The vertex format and the declaration exclude each other: setting either one clears the other,
  // here and in SetVertexDeclaration().
  hold_bound(declaration_, static_cast<VertexDeclaration*>(nullptr));
  layout_stale_ = true;
  return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf) {
  if (!fvf) return D3DERR_INVALIDCALL;
  *fvf = fvf_;
  return D3D_OK;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) {
  VertexDeclaration* d = static_cast<VertexDeclaration*>(decl);
  if (d && d->device() != this) return D3DERR_INVALIDCALL;
  hold_bound(declaration_, d);
  // GetFVF() reports 0 from now on, and SetFVF() with the earlier format does not take its
  // shortcut. Passing null therefore leaves neither a format nor a declaration.
  fvf_ = 0;
  fvf_layout_ = FvfLayout();
  layout_stale_ = true;
  return D3D_OK;
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** out) { return get_bound(declaration_, out); }

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
  if (stream >= kStreams) return D3DERR_INVALIDCALL;
  VertexBuffer* b = static_cast<VertexBuffer*>(buffer);
  if (b && b->device() != this) return D3DERR_INVALIDCALL;
  // Offsets must be multiples of 4, the same rule that CreateVertexDeclaration() applies to
  // element offsets. The stride is stored unchecked by this call.
  if (offset & 3) return D3DERR_INVALIDCALL;
  hold_bound(streams_[stream].buffer, b);
  streams_[stream].offset = offset;
  streams_[stream].stride = stride;
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** out, UINT* offset, UINT* stride) {
  if (stream >= kStreams || !out || !offset || !stride) return D3DERR_INVALIDCALL;
  *out = streams_[stream].buffer;
  // The device itself only holds the buffer, so the caller needs a counted reference of its own to
  // release later.
  if (*out) (*out)->AddRef();
  *offset = streams_[stream].offset;
  *stride = streams_[stream].stride;
  return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* buffer) { return set_bound<IndexBuffer>(this, indices_, buffer); }

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** out) { return get_bound(indices_, out); }

// Passes the targets bound at this moment; the depth surface may be null. Binding calls only raise
// kDirtyTargets, so this has to run before work is queued for a new target.
void Device::set_targets_for_drawing() { renderer_.set_targets(render_target_, depth_stencil_); }

}  // namespace platform::d3d9

namespace platform::testing {
// Reaches the variable in the unnamed namespace, which is visible only within this translation
// unit. A count of 0 goes back to the hardware's number.
void set_worker_threads(unsigned count) { platform::d3d9::g_worker_threads = count; }
}  // namespace platform::testing
