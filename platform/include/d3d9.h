// Direct3D 9: the interfaces and entry point of the subset this platform provides, with
// the documented signatures. Objects are COM-style classes with real reference counts.
#pragma once

#include <unknwn.h>
#include <windef.h>

#include "d3d9types.h"

// Defines the object model a renderer drives: Direct3DCreate9 yields an IDirect3D9, its
// CreateDevice yields an IDirect3DDevice9, and the device creates the resources, shaders and
// declarations and consumes them again in its draws. Methods other than the inherited ones are
// pure virtual, so the header fixes signatures and leaves behaviour to implementing classes. Draws
// take their textures, shaders, streams and states from what was set on the device beforehand, so
// setters must precede the draw that needs them.
#define D3D_SDK_VERSION 31

// Declared ahead because the interfaces refer to each other: a resource's GetDevice names the
// device, which is defined last.
struct IDirect3D9;
struct IDirect3DDevice9;
struct IDirect3DResource9;
struct IDirect3DBaseTexture9;
struct IDirect3DTexture9;
struct IDirect3DSurface9;
struct IDirect3DVertexBuffer9;
struct IDirect3DIndexBuffer9;
struct IDirect3DVertexDeclaration9;
struct IDirect3DVertexShader9;
struct IDirect3DPixelShader9;

typedef IDirect3D9* LPDIRECT3D9;
typedef IDirect3DDevice9* LPDIRECT3DDEVICE9;
typedef IDirect3DTexture9* LPDIRECT3DTEXTURE9;
typedef IDirect3DSurface9* LPDIRECT3DSURFACE9;
typedef IDirect3DVertexBuffer9* LPDIRECT3DVERTEXBUFFER9;
typedef IDirect3DIndexBuffer9* LPDIRECT3DINDEXBUFFER9;
typedef IDirect3DVertexDeclaration9* LPDIRECT3DVERTEXDECLARATION9;
typedef IDirect3DVertexShader9* LPDIRECT3DVERTEXSHADER9;
typedef IDirect3DPixelShader9* LPDIRECT3DPIXELSHADER9;
typedef IDirect3DBaseTexture9* LPDIRECT3DBASETEXTURE9;

// Windows declares further methods between these, so vtable slots differ. Callers and
// implementations must both be compiled against this header.
struct IDirect3D9 : public IUnknown {
  STDMETHOD_(UINT, GetAdapterCount)() PURE;
  STDMETHOD(GetAdapterDisplayMode)(UINT Adapter, D3DDISPLAYMODE* pMode) PURE;
  // On success the count written to pQualityLevels bounds the quality argument: 4 levels allow 0
  // to 3.
  STDMETHOD(CheckDeviceMultiSampleType)
  (UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat, BOOL Windowed, D3DMULTISAMPLE_TYPE MultiSampleType,
   DWORD* pQualityLevels) PURE;
  // Windowed = FALSE in the parameters asks for a real fullscreen mode, and creation fails if that
  // switch is refused. The parameters are not const because creation may write values back.
  STDMETHOD(CreateDevice)
  (UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
   D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DDevice9** ppReturnedDeviceInterface) PURE;
};

struct IDirect3DResource9 : public IUnknown {
  // Hands out a counted reference, so each successful call needs a matching Release on the device.
  STDMETHOD(GetDevice)(IDirect3DDevice9** ppDevice) PURE;
  STDMETHOD_(D3DRESOURCETYPE, GetType)() PURE;
};

// The common base lets SetTexture and GetTexture work without knowing the concrete texture type.
struct IDirect3DBaseTexture9 : public IDirect3DResource9 {
  STDMETHOD_(DWORD, GetLevelCount)() PURE;
  STDMETHOD(SetAutoGenFilterType)(D3DTEXTUREFILTERTYPE FilterType) PURE;
  STDMETHOD_(D3DTEXTUREFILTERTYPE, GetAutoGenFilterType)() PURE;
  STDMETHOD_(void, GenerateMipSubLevels)() PURE;
};

struct IDirect3DSurface9 : public IDirect3DResource9 {
  STDMETHOD(GetDesc)(D3DSURFACE_DESC* pDesc) PURE;
  // A null pRect locks the whole surface. Step between rows by the returned Pitch in bytes, not by
  // width times pixel size, since rows may be padded.
  STDMETHOD(LockRect)(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) PURE;
  STDMETHOD(UnlockRect)() PURE;
};

struct IDirect3DTexture9 : public IDirect3DBaseTexture9 {
  STDMETHOD(GetLevelDesc)(UINT Level, D3DSURFACE_DESC* pDesc) PURE;
  // Level 0 is the largest. The surface shares the texture's storage and comes with a reference
  // the caller must release.
  STDMETHOD(GetSurfaceLevel)(UINT Level, IDirect3DSurface9** ppSurfaceLevel) PURE;
  STDMETHOD(LockRect)(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) PURE;
  STDMETHOD(UnlockRect)(UINT Level) PURE;
};

struct IDirect3DVertexBuffer9 : public IDirect3DResource9 {
  // Offset and size are in bytes, and zero for both locks the entire buffer. The pointer is valid
  // only until Unlock.
  STDMETHOD(Lock)(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) PURE;
  STDMETHOD(Unlock)() PURE;
};

struct IDirect3DIndexBuffer9 : public IDirect3DResource9 {
  // Offsets are bytes, not indices: the third 16-bit index starts at offset 4.
  STDMETHOD(Lock)(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) PURE;
  STDMETHOD(Unlock)() PURE;
};

struct IDirect3DVertexDeclaration9 : public IUnknown {
  STDMETHOD(GetDevice)(IDirect3DDevice9** ppDevice) PURE;
  // With a null pElement only the element count is returned, so a caller can size its array first.
  STDMETHOD(GetDeclaration)(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) PURE;
};

struct IDirect3DVertexShader9 : public IUnknown {
  STDMETHOD(GetDevice)(IDirect3DDevice9** ppDevice) PURE;
  // pSizeOfData is in bytes; call once with null pData to learn the size, then again to copy.
  STDMETHOD(GetFunction)(void* pData, UINT* pSizeOfData) PURE;
};

struct IDirect3DPixelShader9 : public IUnknown {
  STDMETHOD(GetDevice)(IDirect3DDevice9** ppDevice) PURE;
  STDMETHOD(GetFunction)(void* pData, UINT* pSizeOfData) PURE;
};

struct IDirect3DDevice9 : public IUnknown {
  // Scenes and presentation.
  STDMETHOD(BeginScene)() PURE;
  STDMETHOD(EndScene)() PURE;
  // Count 0 with null pRects clears the whole viewport, so the viewport set at that moment limits
  // the result.
  STDMETHOD(Clear)(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) PURE;
  STDMETHOD(Present)
  (const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride, const RGNDATA* pDirtyRegion) PURE;
  STDMETHOD_(BOOL, ShowCursor)(BOOL bShow) PURE;
  // The returned surface carries a reference; one left unreleased keeps the back buffer alive.
  STDMETHOD(GetBackBuffer)
  (UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface9** ppBackBuffer) PURE;

  // Resources.
  STDMETHOD(CreateTexture)
  (UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture,
   HANDLE* pSharedHandle) PURE;
  STDMETHOD(CreateDepthStencilSurface)
  (UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Discard,
   IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) PURE;
  // Length is in bytes. FVF may be 0 when the layout comes from a vertex declaration.
  STDMETHOD(CreateVertexBuffer)
  (UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool, IDirect3DVertexBuffer9** ppVertexBuffer,
   HANDLE* pSharedHandle) PURE;
  // Format sets the index width, 16 or 32 bits, while Length stays in bytes: 300 16-bit indices
  // need 600.
  STDMETHOD(CreateIndexBuffer)
  (UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DIndexBuffer9** ppIndexBuffer,
   HANDLE* pSharedHandle) PURE;
  // No count is passed, so the array must finish with the D3DDECL_END element.
  STDMETHOD(CreateVertexDeclaration)
  (const D3DVERTEXELEMENT9* pVertexElements, IDirect3DVertexDeclaration9** ppDecl) PURE;
  // No size is passed either: the token stream's own end marker stops the read.
  STDMETHOD(CreateVertexShader)(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) PURE;
  STDMETHOD(CreatePixelShader)(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) PURE;

  // Render targets, depth surfaces, viewport, read-back.
  STDMETHOD(GetRenderTarget)(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) PURE;
  // Setting target 0 resets the viewport to the full target, so a custom SetViewport must come
  // afterwards.
  STDMETHOD(SetRenderTarget)(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) PURE;
  STDMETHOD(GetDepthStencilSurface)(IDirect3DSurface9** ppZStencilSurface) PURE;
  // Null detaches the depth buffer.
  STDMETHOD(SetDepthStencilSurface)(IDirect3DSurface9* pNewZStencil) PURE;
  // Copies from video memory to a system-memory surface, which must match the target in size and
  // format.
  STDMETHOD(GetRenderTargetData)(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) PURE;
  STDMETHOD(GetViewport)(D3DVIEWPORT9* pViewport) PURE;
  STDMETHOD(SetViewport)(const D3DVIEWPORT9* pViewport) PURE;

  // States.
  STDMETHOD(SetTransform)(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) PURE;
  STDMETHOD(GetTransform)(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) PURE;
  // Float-valued states travel as raw bits, not converted numbers: 1.0f is passed as 0x3F800000.
  STDMETHOD(SetRenderState)(D3DRENDERSTATETYPE State, DWORD Value) PURE;
  STDMETHOD(GetRenderState)(D3DRENDERSTATETYPE State, DWORD* pValue) PURE;
  STDMETHOD(SetTextureStageState)(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) PURE;
  STDMETHOD(GetTextureStageState)(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) PURE;
  STDMETHOD(SetSamplerState)(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) PURE;
  STDMETHOD(GetSamplerState)(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) PURE;
  // Null unbinds the stage. A bound texture stays referenced by the device, so the caller's last
  // Release alone does not free it.
  STDMETHOD(SetTexture)(DWORD Stage, IDirect3DBaseTexture9* pTexture) PURE;
  STDMETHOD(GetTexture)(DWORD Stage, IDirect3DBaseTexture9** ppTexture) PURE;

  // Shaders and their constants.
  STDMETHOD(SetVertexShader)(IDirect3DVertexShader9* pShader) PURE;
  STDMETHOD(GetVertexShader)(IDirect3DVertexShader9** ppShader) PURE;
  STDMETHOD(SetPixelShader)(IDirect3DPixelShader9* pShader) PURE;
  STDMETHOD(GetPixelShader)(IDirect3DPixelShader9** ppShader) PURE;
  // Counts registers of four floats, not floats: a 4x4 matrix is a count of 4 and reads 16 floats.
  STDMETHOD(SetVertexShaderConstantF)(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) PURE;
  STDMETHOD(GetVertexShaderConstantF)(UINT StartRegister, float* pConstantData, UINT Vector4fCount) PURE;
  STDMETHOD(SetPixelShaderConstantF)(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) PURE;
  STDMETHOD(GetPixelShaderConstantF)(UINT StartRegister, float* pConstantData, UINT Vector4fCount) PURE;

  // Vertex input.
  STDMETHOD(SetFVF)(DWORD FVF) PURE;
  STDMETHOD(GetFVF)(DWORD* pFVF) PURE;
  STDMETHOD(SetVertexDeclaration)(IDirect3DVertexDeclaration9* pDecl) PURE;
  STDMETHOD(GetVertexDeclaration)(IDirect3DVertexDeclaration9** ppDecl) PURE;
  STDMETHOD(SetStreamSource)
  (UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes, UINT Stride) PURE;
  STDMETHOD(GetStreamSource)
  (UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes, UINT* pStride) PURE;
  STDMETHOD(SetIndices)(IDirect3DIndexBuffer9* pIndexData) PURE;
  STDMETHOD(GetIndices)(IDirect3DIndexBuffer9** ppIndexData) PURE;

  // Draws.
  STDMETHOD(DrawPrimitive)(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) PURE;
  // BaseVertexIndex is added to each index: base 100 with index 5 fetches vertex 105.
  // MinVertexIndex is relative to that base.
  STDMETHOD(DrawIndexedPrimitive)
  (D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex, UINT NumVertices, UINT startIndex,
   UINT primCount) PURE;
  // Reads vertices from caller memory and leaves stream 0 unset, so call SetStreamSource again
  // before the next buffered draw.
  STDMETHOD(DrawPrimitiveUP)
  (D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
   UINT VertexStreamZeroStride) PURE;
  // Clears the index buffer binding as well as stream 0.
  STDMETHOD(DrawIndexedPrimitiveUP)
  (D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices, UINT PrimitiveCount, const void* pIndexData,
   D3DFORMAT IndexDataFormat, const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) PURE;
};

// Returns null on failure; otherwise the caller owns one reference.
IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion);
