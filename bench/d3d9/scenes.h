// The device benchmark's workloads as plain descriptions (vertices, draws, states, texture),
// so that the device and a peer renderer draw exactly the same frames, and the device's
// drawing of them.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <vector>

namespace bench {

// Pretransformed vertices: screen x, y (pixel centres at integers), depth 0..1, 1/w.
struct Vertex {
  float x, y, z, rhw;
  uint32_t color;  // 0xAARRGGBB
  float u, v;
};

enum class SceneKind { Flat, Bilinear, Blended, Blended4, SmallTriangles, SmallDraws, Ps11Quad };
constexpr SceneKind kSceneKinds[] = {SceneKind::Flat,           SceneKind::Bilinear,   SceneKind::Blended,
                                     SceneKind::Blended4,       SceneKind::SmallTriangles, SceneKind::SmallDraws,
                                     SceneKind::Ps11Quad};

// How pixels are coloured: the diffuse colour; texture times diffuse (fixed function);
// the ps_1_1 program kPs11Program with c0 = 1.
enum class Shading { Diffuse, Textured, Program };
extern const char* const kPs11Program;

struct SceneDraw {
  bool strip;  // triangle strip, else list
  uint32_t first, triangles;
};

struct Scene {
  const char* name;
  const char* unit;  // what units_per_frame counts
  double units_per_frame;
  UINT width, height;
  DWORD samples = 1;
  Shading shading = Shading::Diffuse;
  bool linear = false;  // bilinear filtering, else point
  bool blend = false;   // SRCALPHA, INVSRCALPHA
  bool depth = false;   // LESSEQUAL test and write
  bool clear = true;    // colour and depth cleared at the start of each frame
  bool toggle_depth_func = false;  // before draw i: ALWAYS for even i, LESSEQUAL for odd
  std::vector<Vertex> vertices;
  std::vector<SceneDraw> draws;
  uint32_t texture_size = 256;
  std::vector<uint32_t> texels;  // 0xAARRGGBB, rows top first
};

Scene make_scene(SceneKind kind, UINT width, UINT height);

// Frames for at least min_seconds and at least three frames, timed by clock() in seconds.
struct TimedFrames {
  int frames;
  double elapsed;
};
template <class Frame, class Clock>
TimedFrames run_frames(Frame&& frame, double min_seconds, Clock&& clock) {
  int frames = 0;
  double start = clock(), elapsed = 0;
  do {
    frame();
    ++frames;
    elapsed = clock() - start;
  } while (elapsed < min_seconds || frames < 3);
  return {frames, elapsed};
}

// A windowless device with a D24S8 depth buffer, samples 1 or 2..4; Present hands the
// frame over without the copy tests keep.
IDirect3DDevice9* make_bench_device(UINT width, UINT height, DWORD samples);

// A scene set up on its own device (worker threads as set before construction).
class DeviceScene {
 public:
  explicit DeviceScene(const Scene& scene);
  ~DeviceScene();
  DeviceScene(const DeviceScene&) = delete;
  DeviceScene& operator=(const DeviceScene&) = delete;
  // Draws and presents one frame; returns when it is finished.
  void frame();

 private:
  const Scene& scene_;
  IDirect3DDevice9* device_ = nullptr;
  IDirect3DTexture9* texture_ = nullptr;
  IDirect3DPixelShader9* shader_ = nullptr;
};

}  // namespace bench
