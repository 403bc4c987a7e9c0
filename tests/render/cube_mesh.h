// A cube of half size 1 as a render mesh of six streams (position, normal, colour and three
// coordinate sets; colour and the 3D sets zero), 24 vertices and 36 indices, front faces
// wound clockwise. Shared by the renderer's frame tests and its benchmark.
#pragma once

#include <d3d9.h>

#include <cstring>
#include <vector>

#include "math/vector3.h"
#include "render/index_buffer.h"
#include "render/render_mesh.h"
#include "render/vertex_buffer.h"

namespace render_test {

struct CubeMesh {
  RenderMesh mesh;
  VertexBuffer streams[6];

  // False when a buffer could not be made.
  bool build() {
    std::vector<Vector3> positions, normals;
    std::vector<float> uv;
    std::vector<uint32_t> indices;
    const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& f : n) {
      Vector3 normal(f[0], f[1], f[2]);
      // Two axes in the face's plane with b = normal x a: corners stepping from a to b go
      // clockwise seen from outside.
      Vector3 a = f[0] != 0 ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
      Vector3 b;
      normal.cross(&b, a);
      uint32_t base = static_cast<uint32_t>(positions.size());
      const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      for (const auto& c : corner) {
        positions.emplace_back(normal.x + c[0] * a.x + c[1] * b.x, normal.y + c[0] * a.y + c[1] * b.y,
                               normal.z + c[0] * a.z + c[1] * b.z);
        normals.push_back(normal);
        uv.push_back((c[0] + 1) * 0.5f);
        uv.push_back((c[1] + 1) * 0.5f);
      }
      for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
    }
    uint32_t count = static_cast<uint32_t>(positions.size());
    mesh.init(static_cast<uint32_t>(indices.size()));
    if (!mesh.index_buffer || !mesh.index_buffer->buffer) return false;
    const void* data[6] = {positions.data(), normals.data(), nullptr, uv.data(), nullptr, nullptr};
    const uint32_t stride[6] = {12, 12, 4, 8, 12, 12};
    for (uint32_t s = 0; s < 6; ++s) {
      if (!streams[s].create(count, stride[s], D3DPOOL_MANAGED, 0, 0)) return false;
      void* p = streams[s].lock(0, 0, 0);
      if (!p) return false;
      if (data[s]) std::memcpy(p, data[s], size_t{count} * stride[s]);
      streams[s].unlock();
      mesh.streams[s] = &streams[s];
    }
    mesh.stream_count = 6;
    void* idx = mesh.index_buffer->lock(0, 0, 0);
    if (!idx) return false;
    std::memcpy(idx, indices.data(), indices.size() * 4);
    mesh.index_buffer->unlock();
    return true;
  }

  void release() {
    for (VertexBuffer& b : streams) b.release();
    if (mesh.index_buffer && mesh.index_buffer->buffer) mesh.index_buffer->buffer->Release();
    if (mesh.declaration) mesh.declaration->Release();
    mesh.index_buffer = nullptr;
    mesh.declaration = nullptr;
  }
};

}  // namespace render_test
