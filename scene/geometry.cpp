/*
 * Sets up a mesh's arrays, gives its faces submesh numbers and copies it for baked scenes. The
 * assign methods and clone_into rely on the counts and arrays that init sets. Array memory comes
 * from geometry_block, which returns null for an empty array and ends the load for one that is too
 * large.
 */
#include "scene/geometry.h"

#include <cstring>

#include "services/memory_handler.h"
#include "pack/pack_error.h"
#include "scene/face_light.h"

void* geometry_block(uint64_t count, uint64_t size) {
  if (count == 0 || size == 0) return nullptr;
  // Multiplied in 64 bits: a count that wraps 32 bits must not give a small block.
  const uint64_t bytes = count * size;
  // Dividing back detects a product that wrapped even 64 bits; the cast to 32 bits comes only
  // after the limit test.
  void* block = bytes / size == count && bytes <= HEAP_BLOCK_MAX ? mem_alloc_aligned(static_cast<uint32_t>(bytes), 16)
                                                                 : nullptr;
  if (!block) {
    pack_fail(PACK_NO_STREAM, "a mesh needs %llu elements of %llu bytes, more than a heap block holds",
              static_cast<unsigned long long>(count), static_cast<unsigned long long>(size));
  }
  return block;
}

void Geometry::init(uint32_t vertices_wanted, uint32_t faces_wanted) {
  vertex_count = vertices_wanted;
  face_count = faces_wanted;
  source = nullptr;
  vertices = static_cast<GeometryVertex*>(geometry_block(vertex_count, sizeof(GeometryVertex)));
  faces = static_cast<GeometryFace*>(geometry_block(face_count, sizeof(GeometryFace)));
  adjacency = nullptr;
  face_lights = nullptr;
  submesh_count = 1;
  // Initialises the whole array, not just the one submesh counted, because the assign methods can
  // raise the count later.
  for (Submesh& s : submeshes) s.init();
}

static bool corner_in_box(const Vector3& p, const Vector3& centre, const Vector3& half_size) {
  Vector3 d;
  vec3_sub(&d, p, centre);
  // Written as inclusive tests so that a NaN counts as outside.
  return d.x >= -half_size.x && d.x <= half_size.x && d.y >= -half_size.y && d.y <= half_size.y &&
         d.z >= -half_size.z && d.z <= half_size.z;
}

// A face with even one corner outside keeps its present number; a face inside takes the new one,
// so the last matching call wins.
void Geometry::assign_submesh_in_box(uint32_t index, const Vector3& centre, const Vector3& half_size) {
  for (uint32_t f = 0; f < face_count; ++f) {
    GeometryFace& face = faces[f];
    if (corner_in_box(face.corners[0]->position, centre, half_size) &&
        corner_in_box(face.corners[1]->position, centre, half_size) &&
        corner_in_box(face.corners[2]->position, centre, half_size)) {
      face.submesh = index;
    }
  }
  // Index 2 on a fresh geometry raises the count from 1 to 3, so submesh 1 counts too, even
  // without faces.
  if (submesh_count < index + 1) submesh_count = index + 1;
}

void Geometry::assign_submesh_all(uint32_t index) {
  for (uint32_t f = 0; f < face_count; ++f) faces[f].submesh = index;
  if (submesh_count < index + 1) submesh_count = index + 1;
}

void Geometry::clone_into(Geometry* destination) {
  // Overwrites every member of the destination without freeing anything it held; the lines below
  // then replace what must not be shared.
  std::memcpy(static_cast<void*>(destination), this, sizeof(Geometry));
  // A copy of a copy still points to the first mesh, so source is never a chain to follow.
  destination->source = source ? source : this;
  destination->face_lights = static_cast<FaceLight*>(geometry_block(face_count, sizeof(FaceLight)));
  for (uint32_t i = 0; i < submesh_count; ++i) destination->submeshes[i].share_buffers(&submeshes[i]);
}
