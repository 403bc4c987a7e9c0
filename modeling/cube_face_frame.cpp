#include "modeling/cube_face_frame.h"

namespace {

struct FaceFrame {
  Vector3 normal, a, b;
};

const FaceFrame kFrames[6] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
    {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}},
    {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
    {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
    {{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}},
};

}  // namespace

void cube_face_frame(uint32_t face, Vector3* normal, Vector3* a, Vector3* b) {
  const FaceFrame& f = kFrames[face];
  *normal = f.normal;
  *a = f.a;
  *b = f.b;
}
