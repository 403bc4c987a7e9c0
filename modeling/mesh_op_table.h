// The operators that build and change a mesh's geometry, one table for both: primitive
// kind k in slot k, modifier kind k in slot 9 + k; an empty slot holds null.
#pragma once

#include <cstdint>

struct Geometry;

// Reads its parameters from the block only; keeps nothing between calls.
using MeshOpFunc = void (*)(Geometry* geometry, const void* params);

constexpr uint32_t MESH_OP_SLOT_COUNT = 26;
constexpr uint32_t MODIFIER_SLOT_BASE = 9;

extern const MeshOpFunc g_mesh_op_table[MESH_OP_SLOT_COUNT];

// The operator of a kind, or null for a kind past its table or with an empty slot. A
// pack that names such a kind cannot be read on: its parameters are unknown.
MeshOpFunc primitive_operator(uint32_t kind);
MeshOpFunc modifier_operator(uint32_t kind);
