#include <d3d9.h>
#include <windows.h>

#include "services/device.h"
#include "render/material.h"

// A shader that cannot be created leaves its slot empty; materials using it then draw
// with the fixed-function transforms or without a pixel shader.
void create_vertex_shader(IDirect3DVertexShader9** slot, const uint32_t* bytecode) {
  if (FAILED(g_device->CreateVertexShader(reinterpret_cast<const DWORD*>(bytecode), slot))) {
    MessageBoxA(nullptr, "Could not create vertex shader", "ERROR", MB_OK);
  }
}

void create_pixel_shader(IDirect3DPixelShader9** slot, const uint32_t* bytecode) {
  if (FAILED(g_device->CreatePixelShader(reinterpret_cast<const DWORD*>(bytecode), slot))) {
    MessageBoxA(nullptr, "Could not create pixel shader", "ERROR", MB_OK);
  }
}
