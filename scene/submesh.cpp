#include "scene/submesh.h"

void Submesh::init() {
  uv_mode = 8;
  uv_offset[0] = uv_offset[1] = 0.0f;
  uv_scale[0] = uv_scale[1] = 1.0f;
  selector = 0;
  for (TextureBase*& t : textures) t = nullptr;
  material = nullptr;
  output_vertices = nullptr;
  faces = nullptr;
  face_count = 0;
  vertex_count = 0;
}
