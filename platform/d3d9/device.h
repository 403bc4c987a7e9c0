// The software Direct3D 9 device: the state store with Direct3D 9's defaults, the bound
// objects (each holding a reference), and the draw entry points that feed the renderer.
#pragma once

#include <d3d9.h>

#include <memory>
#include <vector>

#include "platform/d3d9/fixed_function.h"
#include "platform/d3d9/fvf.h"
#include "platform/d3d9/pipeline.h"
#include "platform/d3d9/renderer.h"
#include "platform/d3d9/resources.h"

namespace platform::d3d9 {

constexpr int kRenderStates = 256;
constexpr int kStageStates = 33;
constexpr int kSamplerSlots = 21;  // samplers 0..15, then 256..260
constexpr int kSamplerStates = 14;
constexpr int kVertexConstants = shader::kVertexConstants;
constexpr int kPixelConstants = shader::kPixelConstants;
constexpr int kStreams = 16;

// Slot of a sampler or texture stage number, or -1 when the number is not valid.
int sampler_slot(DWORD sampler);
// Samples per pixel for a multisample type and quality (1 without multisampling).
unsigned sample_count(D3DMULTISAMPLE_TYPE type, DWORD quality);
// Non-maskable quality levels the device offers.
constexpr DWORD kNonMaskableLevels = 5;

// Validates present parameters as CreateDevice does, filling in the documented defaults
// (zero windowed sizes take the client size of `window`).
HRESULT check_present_parameters(D3DPRESENT_PARAMETERS* params, HWND window);

// Worker threads for devices created from now on (0: one per core).
unsigned configured_worker_threads();

class Device final : public IDirect3DDevice9 {
 public:
  Device(HWND window, const D3DPRESENT_PARAMETERS& params, unsigned samples);

  // Draws everything queued (before a CPU read or write of a resource).
  void finish_rendering();
  // The last presented, resolved frame (rows of 0xAARRGGBB), where Present keeps one: with
  // more than one sample per pixel, or when asked to (keep_presented_frames).
  const std::vector<uint32_t>& last_frame() const { return last_frame_; }
  // Resolves a colour surface to one value per pixel.
  void resolve(Surface* surface, std::vector<uint32_t>& out);
  unsigned worker_threads() const { return renderer_.threads(); }
  // Whether Present keeps a copy of the frame for last_frame (windowless test devices do).
  void keep_presented_frames(bool keep) { keep_presented_frames_ = keep; }
  // Test hook: rebuild the whole draw state at every draw instead of what changed.
  void rebuild_state_every_draw(bool rebuild) { rebuild_every_draw_ = rebuild; }
  // Test hook: after `skip` more vertex buffers, the next `count` creations fail.
  void fail_vertex_buffers(unsigned skip, unsigned count) {
    vertex_buffers_to_skip_ = skip;
    vertex_buffers_to_fail_ = count;
  }

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IDirect3DDevice9
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT Present(const RECT* src, const RECT* dst, HWND override_window, const RGNDATA* dirty) override;
  BOOL ShowCursor(BOOL show) override;
  HRESULT GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) override;
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** out, HANDLE* shared) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD quality,
                                    BOOL discard, IDirect3DSurface9** out, HANDLE* shared) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                             HANDLE* shared) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** out,
                            HANDLE* shared) override;
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out) override;
  HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** out) override;
  HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** out) override;
  HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** out) override;
  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** out) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
  HRESULT GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* dest) override;
  HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** out) override;
  HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
  HRESULT GetVertexShader(IDirect3DVertexShader9** out) override;
  HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
  HRESULT GetPixelShader(IDirect3DPixelShader9** out) override;
  HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
  HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) override;
  HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;
  HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT count) override;
  HRESULT SetFVF(DWORD fvf) override;
  HRESULT GetFVF(DWORD* fvf) override;
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override;
  HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** out) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
  HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** out, UINT* offset, UINT* stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
  HRESULT GetIndices(IDirect3DIndexBuffer9** out) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT min_index, UINT vertices, UINT start_index,
                               UINT count) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT min_index, UINT vertices, UINT count, const void* indices,
                                 D3DFORMAT index_format, const void* data, UINT stride) override;

 private:
  ~Device() override;
  struct Stream {
    VertexBuffer* buffer = nullptr;
    UINT offset = 0, stride = 0;
  };
  // A draw's vertex source: streams of buffers, or user memory for stream 0.
  struct Source {
    const uint8_t* data[kStreams] = {};
    size_t size[kStreams] = {};
    UINT stride[kStreams] = {};
  };
  // Groups of the tracked draw state and the vertex setup that Set* calls invalidate.
  enum Dirty : uint32_t {
    kDirtyTargets = 1u << 0,       // targets and viewport
    kDirtyStages = 1u << 1,        // texture stages, textures, samplers, shaders
    kDirtyRender = 1u << 2,        // other render states of the pixel pipeline (fog, shading)
    kDirtyDepth = 1u << 3,         // alpha test, depth and stencil
    kDirtyBlend = 1u << 4,         // blending and the colour write
    kDirtyConstants = 1u << 5,     // pixel shader constants: a new state, nothing to rebuild
    kDirtyTransforms = 1u << 6,    // matrices of the fixed-function vertex stage
    kDirtyVertexStates = 1u << 7,  // its other inputs
    kDirtyAll = (1u << 8) - 1,
  };
  void set_defaults();
  void reset_viewport();
  Source stream_source() const;
  // The bound declaration or FVF as draws read it, rebuilt after either changes.
  struct LayoutElement {
    WORD stream, offset;
    UINT size;
    BYTE type, usage, usage_index;
  };
  void update_layout();
  bool build_input(const Source& source, VertexInput& input);
  void update_target_state(DrawState& s) const;
  void update_stage_state(DrawState& s);
  void update_render_state(DrawState& s) const;
  void update_depth_state(DrawState& s) const;
  void update_blend_state(DrawState& s) const;
  // The state of the next draw: the last one while nothing changed in the batch, else a
  // state of the recording batch assigned from the tracked one.
  const DrawState* draw_state();
  // Per-draw parts of a state: texture references, sublevels and copies of the target.
  void capture_textures(DrawState& s);
  // What follows from the whole state (the pixel program's set-up, the combiner's paths).
  void finish_state(DrawState& s) const;
  void update_vertex_setup(const DrawState& s, uint32_t dirty);
  // The groups a render state feeds.
  static uint32_t render_state_groups(DWORD state);
  HRESULT draw(D3DPRIMITIVETYPE type, UINT count, const Source& source, const void* indices, bool index32, INT base,
               UINT first_vertex, UINT vertex_range);
  void set_targets_for_drawing();

  Link link_;
  std::atomic<ULONG> count_{1};
  HWND window_;
  D3DPRESENT_PARAMETERS params_;
  Renderer renderer_;
  Surface* back_buffer_ = nullptr;
  Surface* auto_depth_ = nullptr;
  Surface* render_target_ = nullptr;
  Surface* depth_stencil_ = nullptr;
  bool in_scene_ = false;
  bool cursor_shown_ = false;  // the device cursor starts hidden
  // Draw states are reused while nothing they capture changes: the groups changed since,
  // and the last state with the batch it belongs to.
  uint32_t dirty_ = kDirtyAll;
  const DrawState* cached_state_ = nullptr;
  uint64_t cached_batch_ = 0;
  bool rebuild_every_draw_ = false;
  DrawState tracked_;                    // the device's state as the pipeline reads it
  Texture* stage_texture_[kStages] = {};  // the texture each stage of tracked_ samples
  bool samples_target_ = false;          // a stage samples the render target
  FixedVertexStage::Setup vertex_setup_;
  VertexInput input_;  // draw scratch
  D3DVIEWPORT9 viewport_{};

  DWORD render_states_[kRenderStates];
  DWORD stage_states_[kStages][kStageStates];
  DWORD sampler_states_[kSamplerSlots][kSamplerStates];
  D3DMATRIX world_[256], view_, projection_, texture_transform_[kStages];
  IDirect3DBaseTexture9* textures_[kSamplerSlots] = {};
  Stream streams_[kStreams];
  IndexBuffer* indices_ = nullptr;
  DWORD fvf_ = 0;
  VertexDeclaration* declaration_ = nullptr;
  VertexShader* vertex_shader_ = nullptr;
  PixelShader* pixel_shader_ = nullptr;
  float vs_constants_[kVertexConstants][4] = {};
  float ps_constants_[kPixelConstants][4] = {};
  FvfLayout fvf_layout_;                        // the elements SetFVF implies
  std::vector<LayoutElement> layout_;
  bool layout_pretransformed_ = false, layout_stale_ = true;
  std::vector<int32_t> screen_of_;              // draw scratch: screen vertex of each clip vertex
  std::vector<uint32_t> clip_index_of_screen_;  // draw scratch: the reverse
  std::vector<uint8_t> screen_ok_;              // draw scratch: screen vertex usable
  std::vector<uint32_t> last_frame_;
  bool keep_presented_frames_ = false;
  unsigned vertex_buffers_to_skip_ = 0, vertex_buffers_to_fail_ = 0;
};

}  // namespace platform::d3d9
