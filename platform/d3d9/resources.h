// The device's objects: surfaces (colour and depth-stencil), textures with their level
// surfaces, vertex and index buffers, vertex declarations and shader objects. Each keeps a
// real reference count; an object whose device is gone is inert (its calls fail).
#pragma once

#include <d3d9.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::d3d9::shader {
class Program;
}

namespace platform::d3d9 {

class Device;

// Objects reach their device through a link the device clears at its final release, so
// objects still held afterwards fail their calls instead of touching freed memory.
struct DeviceLink {
  Device* device = nullptr;
};
using Link = std::shared_ptr<DeviceLink>;

// QueryInterface of objects that offer IUnknown only.
inline HRESULT query_unknown(IUnknown* self, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown) {
    *object = self;
    self->AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// What keeps an object alive: the count that AddRef and Release report, and the device's
// own holds (bindings, draws in flight), which stay out of that count as in the runtime.
class Lifetime {
 public:
  void hold() { ++holds_; }
  void drop() {
    if (--holds_ == 0 && count_ == 0) destroy();
  }

 protected:
  virtual ~Lifetime() = default;
  virtual void destroy() = 0;
  ULONG add_ref() { return ++count_; }
  ULONG release() {
    ULONG n = --count_;
    if (n == 0 && holds_ == 0) destroy();
    return n;
  }

 private:
  std::atomic<ULONG> count_{1};
  std::atomic<ULONG> holds_{0};
};

// Reference counting and the link to the owning device, shared by every object type.
template <class Interface>
class Object : public Interface, public Lifetime {
 public:
  explicit Object(Link link) : link_(std::move(link)) {}
  HRESULT QueryInterface(REFIID riid, void** object) override { return query_unknown(this, riid, object); }
  ULONG AddRef() override { return add_ref(); }
  ULONG Release() override { return release(); }
  Device* device() const { return link_->device; }

 protected:
  ~Object() override = default;
  void destroy() override { delete this; }
  Link link_;
};

class Texture;

// A colour surface stores 0xAARRGGBB per sample (samples of one pixel adjacent); a depth
// surface stores a depth code and a stencil byte per sample.
class Surface final : public IDirect3DSurface9 {
 public:
  Surface(Link link, Texture* container, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
          D3DMULTISAMPLE_TYPE ms_type, DWORD ms_quality, unsigned samples);

  HRESULT QueryInterface(REFIID riid, void** object) override { return query_unknown(this, riid, object); }
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  Device* device() const { return link_->device; }
  Texture* container() const { return container_; }
  bool is_depth() const { return format == D3DFMT_D24S8 || format == D3DFMT_D24X8 || format == D3DFMT_D16; }
  bool has_stencil() const { return format == D3DFMT_D24S8; }
  bool alpha_is_one() const { return format == D3DFMT_X8R8G8B8; }
  uint32_t depth_max() const { return format == D3DFMT_D16 ? 0xFFFFu : 0xFFFFFFu; }
  uint32_t* pixels() { return color.data(); }

  const UINT width, height;
  const D3DFORMAT format;
  const DWORD usage;
  const D3DPOOL pool;
  const D3DMULTISAMPLE_TYPE ms_type;
  const DWORD ms_quality;
  const unsigned samples;        // stored samples per pixel
  std::vector<uint32_t> color;   // colour formats
  std::vector<uint32_t> depth;   // depth formats: codes
  std::vector<uint8_t> stencil;  // depth formats: stencil (zero when the format has none)
  bool locked = false;
  uint64_t content_version = 0;  // bumped whenever the content may have changed

 private:
  ~Surface() = default;
  friend class Texture;
  Link link_;
  Texture* container_;  // shares the container's count when set
  std::atomic<ULONG> count_{1};
};

class Texture final : public Object<IDirect3DTexture9> {
 public:
  Texture(Link link, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);

  HRESULT GetDevice(IDirect3DDevice9** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override;
  HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) override;
  D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override;
  void GenerateMipSubLevels() override;
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;

  // Regenerates the sublevels of an automatic-mipmap texture when level 0 changed since.
  void update_sublevels();
  Surface* level(unsigned i) const { return levels_[i]; }
  unsigned stored_levels() const { return static_cast<unsigned>(levels_.size()); }

  const UINT width, height;
  const DWORD usage;
  const D3DFORMAT format;
  const D3DPOOL pool;
  const bool autogen;

 private:
  ~Texture() override;
  std::vector<Surface*> levels_;
  D3DTEXTUREFILTERTYPE autogen_filter_ = D3DTEXF_LINEAR;
  uint64_t generated_from_ = ~0ull;  // level-0 version the sublevels were made from
  bool filter_changed_ = true;
};

// Byte storage shared by vertex and index buffers: zero-filled at creation, contents kept
// across locks, readable through a lock even when created write-only.
template <class Interface>
class Buffer final : public Object<Interface> {
 public:
  Buffer(Link link, UINT length, DWORD usage, DWORD format, D3DPOOL pool)
      : Object<Interface>(std::move(link)), data(length, 0), usage(usage), format(format), pool(pool) {}
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  D3DRESOURCETYPE GetType() override;
  HRESULT Lock(UINT offset, UINT size, void** data_out, DWORD flags) override;
  HRESULT Unlock() override;

  std::vector<uint8_t> data;
  const DWORD usage;
  const DWORD format;  // FVF label or index format
  const D3DPOOL pool;
  int lock_depth = 0;

 private:
  ~Buffer() override = default;
};
using VertexBuffer = Buffer<IDirect3DVertexBuffer9>;
using IndexBuffer = Buffer<IDirect3DIndexBuffer9>;

class VertexDeclaration final : public Object<IDirect3DVertexDeclaration9> {
 public:
  VertexDeclaration(Link link, std::vector<D3DVERTEXELEMENT9> elements)
      : Object(std::move(link)), elements(std::move(elements)) {}
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements_out, UINT* count) override;
  const std::vector<D3DVERTEXELEMENT9> elements;  // without the end marker

 private:
  ~VertexDeclaration() override = default;
};

template <class Interface>
class ShaderObject final : public Object<Interface> {
 public:
  ShaderObject(Link link, std::vector<DWORD> tokens, std::unique_ptr<shader::Program> program);
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  HRESULT GetFunction(void* data, UINT* size) override;
  const std::vector<DWORD> tokens;
  const std::unique_ptr<shader::Program> program;

 private:
  ~ShaderObject() override;
};
using VertexShader = ShaderObject<IDirect3DVertexShader9>;
using PixelShader = ShaderObject<IDirect3DPixelShader9>;

}  // namespace platform::d3d9
