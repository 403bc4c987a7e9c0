// Automatic shader constants: values a material names by code, computed from the render
// context at every draw. The code table is a contract with the materials of the pack.
#pragma once

#include <cstdint>

struct IDirect3DVertexShader9;
struct IDirect3DPixelShader9;

// The most registers one automatic constant writes (the six ambient colours).
constexpr uint32_t AUTO_CONSTANT_MAX_REGISTERS = 6;

// Registers the code writes: 4 for a matrix, 6 for the ambient colours, 1 for a vector,
// 0 for a code without data.
uint32_t auto_constant_registers(uint32_t code);

// Float constant registers a created shader can read: its model's constant file (for none,
// the device's whole file of the kind).
uint32_t vertex_constant_file_size(IDirect3DVertexShader9* shader);
uint32_t pixel_constant_file_size(IDirect3DPixelShader9* shader);
