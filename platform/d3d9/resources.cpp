/*
 * Backs the Direct3D 9 resource interfaces with ordinary CPU memory: locks hand out pointers into
 * vectors, and descriptions are answered from fields fixed at creation. A texture's levels are
 * surfaces that forward their reference count to the texture, so one count governs the whole
 * chain. Pixel locks and sublevel rebuilds requested by the application first call
 * finish_rendering(), because queued draws may still use the memory. Unlocking pixels raises the
 * surface's content_version, and update_sublevels() compares that number with the one it last
 * built from to see whether the lower mip levels are stale.
 */
#include "platform/d3d9/resources.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d9/device.h"
#include "platform/d3d9/shader/shader.h"

namespace platform::d3d9 {

namespace {
HRESULT device_of(Device* device, IDirect3DDevice9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!device) return D3DERR_INVALIDCALL;
  // The caller receives its own reference and must release it. On failure *out has already been
  // set to null, so a stale pointer is not left behind.
  device->AddRef();
  *out = device;
  return D3D_OK;
}
}  // namespace

// --- Surface

Surface::Surface(Link link, Texture* container, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                 D3DMULTISAMPLE_TYPE ms_type, DWORD ms_quality, unsigned samples)
    : width(width),
      height(height),
      format(format),
      usage(usage),
      pool(pool),
      ms_type(ms_type),
      ms_quality(ms_quality),
      samples(samples),
      link_(std::move(link)),
      container_(container) {
  // The size_t cast comes first so that the product is computed in size_t rather than in 32-bit
  // UINT. A 4 x 4 surface with 4 samples stores 64 entries.
  size_t n = size_t(width) * height * samples;
  if (is_depth()) {
    depth.assign(n, 0);
    stencil.assign(n, 0);
  } else {
    // X8R8G8B8 has no alpha of its own, so its top byte is kept at 0xFF from the start;
    // UnlockRect() restores it after an application has written.
    color.assign(n, format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u);
  }
}

ULONG Surface::AddRef() {
  // A level surface has no lifetime of its own: holding it holds the texture. Its own count_ stays
  // unused, and the texture's destructor deletes it.
  if (container_) return container_->AddRef();
  return ++count_;
}

ULONG Surface::Release() {
  if (container_) return container_->Release();
  ULONG n = --count_;
  if (n == 0) delete this;
  return n;
}

HRESULT Surface::GetDevice(IDirect3DDevice9** out) { return device_of(device(), out); }

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc || !device()) return D3DERR_INVALIDCALL;
  desc->Format = format;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = usage;
  desc->Pool = pool;
  desc->MultiSampleType = ms_type;
  desc->MultiSampleQuality = ms_quality;
  desc->Width = width;
  desc->Height = height;
  return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* out, const RECT* rect, DWORD) {
  // Only plain system-memory colour surfaces are lockable: render targets and depth
  // surfaces live with the renderer.
  if (!out || !device() || locked || is_depth() || pool != D3DPOOL_SYSTEMMEM || samples != 1) return D3DERR_INVALIDCALL;
  LONG x = 0, y = 0;
  if (rect) {
    // The rectangle must be non-empty and lie wholly inside the surface; right and bottom are
    // exclusive, so they may equal the width and height.
    if (rect->left < 0 || rect->top < 0 || rect->right > LONG(width) || rect->bottom > LONG(height) ||
        rect->left >= rect->right || rect->top >= rect->bottom)
      return D3DERR_INVALIDCALL;
    x = rect->left;
    y = rect->top;
  }
  // Queued draws may still use these pixels, so they must complete before the pointer is handed
  // out.
  device()->finish_rendering();
  locked = true;
  out->Pitch = INT(width * 4);
  // Pitch is in bytes but this pointer arithmetic is in 4-byte pixels. With width 64, left 3 and
  // top 2 the pointer moves 2 * 64 + 3 = 131 pixels, which is 524 bytes.
  out->pBits = color.data() + size_t(y) * width + x;
  return D3D_OK;
}

HRESULT Surface::UnlockRect() {
  if (!locked || !device()) return D3DERR_INVALIDCALL;
  locked = false;
  // The application may have put anything in the unused top byte, so it is forced back to 0xFF
  // before the pixels are read as ARGB.
  if (format == D3DFMT_X8R8G8B8)
    for (uint32_t& p : color) p |= 0xFF000000u;
  ++content_version;
  return D3D_OK;
}

// --- Texture

namespace {
// Counts the levels down to 1 x 1, halving each side and holding it at 1. For 8 x 2 the chain is 8
// x 2, 4 x 1, 2 x 1, 1 x 1, so the result is 4.
unsigned full_chain(UINT w, UINT h) {
  unsigned n = 1;
  while (w > 1 || h > 1) {
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
    ++n;
  }
  return n;
}
}  // namespace

Texture::Texture(Link link, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : Object(link),
      width(width),
      height(height),
      usage(usage),
      format(format),
      pool(pool),
      autogen((usage & D3DUSAGE_AUTOGENMIPMAP) != 0) {
  unsigned chain = full_chain(width, height);
  // Zero levels asks for the full chain, and an automatic-mipmap texture gets it whatever was
  // requested. Other requests are cut to the length of the chain.
  unsigned count = (levels == 0 || autogen) ? chain : std::min<unsigned>(levels, chain);
  UINT w = width, h = height;
  for (unsigned i = 0; i < count; ++i) {
    // Each level is created with this texture as its container, which is what makes its AddRef()
    // and Release() forward here. The autogen flag is removed from the usage that the level
    // reports.
    levels_.push_back(
        new Surface(link, this, w, h, format, usage & ~DWORD(D3DUSAGE_AUTOGENMIPMAP), pool, D3DMULTISAMPLE_NONE, 0, 1));
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
  }
}

Texture::~Texture() {
  // Levels are deleted directly; calling Release() on them would forward to this texture, which is
  // already being destroyed.
  for (Surface* s : levels_) delete s;
}

HRESULT Texture::GetDevice(IDirect3DDevice9** out) { return device_of(device(), out); }

// An automatic-mipmap texture shows the application level 0 alone, so the level checks in the
// methods below also refuse its sublevels. stored_levels() gives the real number.
DWORD Texture::GetLevelCount() { return autogen ? 1 : DWORD(levels_.size()); }

HRESULT Texture::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) {
  if (!device() || !autogen) return D3DERR_INVALIDCALL;
  if (filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR && filter != D3DTEXF_ANISOTROPIC &&
      filter != D3DTEXF_PYRAMIDALQUAD && filter != D3DTEXF_GAUSSIANQUAD)
    return D3DERR_INVALIDCALL;
  if (filter != autogen_filter_) {
    device()->finish_rendering();  // queued draws may read the sublevels
    // Level 0 has not changed, so its version would not trigger a rebuild; this flag makes the
    // next update_sublevels() run anyway.
    filter_changed_ = true;
  }
  autogen_filter_ = filter;
  return D3D_OK;
}

D3DTEXTUREFILTERTYPE Texture::GetAutoGenFilterType() { return autogen_filter_; }

void Texture::GenerateMipSubLevels() {
  // A hint only: sublevels follow level 0 whenever it is sampled. Queued draws may still
  // write level 0 or read the sublevels.
  if (!device()) return;
  device()->finish_rendering();
  update_sublevels();
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (!device() || level >= GetLevelCount()) return D3DERR_INVALIDCALL;
  return levels_[level]->GetDesc(desc);
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!device() || level >= GetLevelCount()) return D3DERR_INVALIDCALL;
  // The level shares the texture's count, so a reference on the texture is the reference the
  // caller gets for the surface.
  AddRef();
  *out = levels_[level];
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* out, const RECT* rect, DWORD) {
  if (!out || !device() || level >= GetLevelCount() || pool == D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  Surface* s = levels_[level];
  // A level can be locked once at a time. The flag lives in the surface, so a lock taken through
  // the surface's own LockRect() counts here too.
  if (s->locked) return D3DERR_INVALIDCALL;
  LONG x = 0, y = 0;
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->right > LONG(s->width) || rect->bottom > LONG(s->height) ||
        rect->left >= rect->right || rect->top >= rect->bottom)
      return D3DERR_INVALIDCALL;
    x = rect->left;
    y = rect->top;
  }
  device()->finish_rendering();
  s->locked = true;
  out->Pitch = INT(s->width * 4);
  out->pBits = s->color.data() + size_t(y) * s->width + x;
  return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT level) {
  if (!device() || level >= GetLevelCount() || !levels_[level]->locked) return D3DERR_INVALIDCALL;
  Surface* s = levels_[level];
  s->locked = false;
  if (format == D3DFMT_X8R8G8B8)
    for (uint32_t& p : s->color) p |= 0xFF000000u;
  // Marks the level as changed; for level 0 of an automatic-mipmap texture this is what makes the
  // sublevels stale.
  ++s->content_version;
  return D3D_OK;
}

void Texture::update_sublevels() {
  if (!autogen || levels_.size() < 2) return;
  Surface* top = levels_[0];
  // generated_from_ starts at the largest 64-bit value and filter_changed_ at true, so the first
  // call always builds the chain. The caller must have finished queued draws that use these
  // levels.
  if (!filter_changed_ && generated_from_ == top->content_version) return;
  filter_changed_ = false;
  generated_from_ = top->content_version;
  bool point = autogen_filter_ == D3DTEXF_POINT;
  // Each level is built from the one just above it, so the order must run from large to small.
  for (size_t i = 1; i < levels_.size(); ++i) {
    const Surface* src = levels_[i - 1];
    Surface* dst = levels_[i];
    for (UINT y = 0; y < dst->height; ++y) {
      for (UINT x = 0; x < dst->width; ++x) {
        // The minimum matters when a source side is 1 texel: x * 2 + 1 would fall outside, so x1
        // becomes equal to x0 and that direction is not averaged.
        UINT x0 = std::min(src->width - 1, x * 2), y0 = std::min(src->height - 1, y * 2);
        if (point) {
          dst->color[size_t(y) * dst->width + x] = src->color[size_t(y0) * src->width + x0];
          continue;
        }
        // 2 x 2 box of what exists: a 1-texel edge of an odd or 1-wide level averages less.
        UINT x1 = std::min(src->width - 1, x * 2 + 1), y1 = std::min(src->height - 1, y * 2 + 1);
        uint32_t px[4] = {src->color[size_t(y0) * src->width + x0], src->color[size_t(y0) * src->width + x1],
                          src->color[size_t(y1) * src->width + x0], src->color[size_t(y1) * src->width + x1]};
        // n is the number of distinct source texels: 4 normally, 2 when one side is a single
        // texel.
        unsigned n = (x1 != x0 ? 2 : 1) * (y1 != y0 ? 2 : 1);
        uint32_t out = 0;
        // The four 8-bit channels are averaged apart so that none carries into its neighbour.
        // Adding n / 2 rounds to nearest: channel values 10 and 13 give (23 + 1) / 2 = 12.
        for (int shift = 0; shift < 32; shift += 8) {
          unsigned sum = ((px[0] >> shift) & 0xFF);
          if (x1 != x0) sum += (px[1] >> shift) & 0xFF;
          if (y1 != y0) sum += (px[2] >> shift) & 0xFF;
          if (x1 != x0 && y1 != y0) sum += (px[3] >> shift) & 0xFF;
          out |= ((sum + n / 2) / n) << shift;
        }
        dst->color[size_t(y) * dst->width + x] = out;
      }
    }
    ++dst->content_version;
  }
}

// --- Buffers

template <class Interface>
HRESULT Buffer<Interface>::GetDevice(IDirect3DDevice9** out) {
  return device_of(this->device(), out);
}

template <class Interface>
D3DRESOURCETYPE Buffer<Interface>::GetType() {
  return std::is_same_v<Interface, IDirect3DVertexBuffer9> ? D3DRTYPE_VERTEXBUFFER : D3DRTYPE_INDEXBUFFER;
}

template <class Interface>
HRESULT Buffer<Interface>::Lock(UINT offset, UINT size, void** out, DWORD) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!this->device() || offset > data.size()) return D3DERR_INVALIDCALL;
  // Size 0 means from offset to the end of the buffer. An offset equal to the buffer's size passes
  // the check above and locks zero bytes.
  if (size == 0) size = UINT(data.size() - offset);
  // The sum is made in size_t so that a large offset and size cannot wrap around in 32 bits and
  // pass.
  if (size_t(offset) + size > data.size()) return D3DERR_INVALIDCALL;
  // Vertices are consumed when a draw is issued, so nothing queued depends on this memory.
  ++lock_depth;
  *out = data.data() + offset;
  return D3D_OK;
}

template <class Interface>
HRESULT Buffer<Interface>::Unlock() {
  if (!this->device() || lock_depth == 0) return D3DERR_INVALIDCALL;
  // Locks nest: each successful Lock() needs its own Unlock(), and one Unlock() too many fails.
  --lock_depth;
  return D3D_OK;
}

// The member functions are defined in this source file, so these instantiations supply them to
// code that sees the class definition alone.
template class Buffer<IDirect3DVertexBuffer9>;
template class Buffer<IDirect3DIndexBuffer9>;

// --- Declarations and shaders

HRESULT VertexDeclaration::GetDevice(IDirect3DDevice9** out) { return device_of(device(), out); }

HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* out, UINT* count) {
  if (!count || !device()) return D3DERR_INVALIDCALL;
  // The stored elements lack the end marker, so the count is one higher. With out null the caller
  // just learns that count; with an array too small the call fails and *count is left unchanged.
  UINT n = UINT(elements.size()) + 1;
  if (out) {
    if (*count < n) return D3DERR_INVALIDCALL;
    std::copy(elements.begin(), elements.end(), out);
    out[n - 1] = D3DVERTEXELEMENT9 D3DDECL_END();
  }
  *count = n;
  return D3D_OK;
}

template <class Interface>
ShaderObject<Interface>::ShaderObject(Link link, std::vector<DWORD> tokens, std::unique_ptr<shader::Program> program)
    : Object<Interface>(std::move(link)), tokens(std::move(tokens)), program(std::move(program)) {}

template <class Interface>
ShaderObject<Interface>::~ShaderObject() {
  // Queued draws may still run this program.
  if (this->device()) this->device()->finish_rendering();
}

template <class Interface>
HRESULT ShaderObject<Interface>::GetDevice(IDirect3DDevice9** out) {
  return device_of(this->device(), out);
}

template <class Interface>
HRESULT ShaderObject<Interface>::GetFunction(void* data, UINT* size) {
  if (!size || !this->device()) return D3DERR_INVALIDCALL;
  // Sizes are in bytes, not tokens: 3 tokens need 12 bytes. A null data pointer turns the call
  // into a size query.
  UINT bytes = UINT(tokens.size() * sizeof(DWORD));
  if (data) {
    if (*size < bytes) return D3DERR_INVALIDCALL;
    std::memcpy(data, tokens.data(), bytes);
  }
  *size = bytes;
  return D3D_OK;
}

template class ShaderObject<IDirect3DVertexShader9>;
template class ShaderObject<IDirect3DPixelShader9>;

}  // namespace platform::d3d9
