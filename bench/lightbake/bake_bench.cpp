// Time of whole bakes through the software device: a floor of quads and rows of spheres
// (20,000 lit faces, samples 256 at resolution 256, a 10 x 4 x 10 probe grid; then 50,000
// faces with samples 400), on 1 and 8 worker threads. Prints one line per run with the
// seconds, the rendered directions and the load average.
//
//   bench_lightbake [repeats]
#include <d3d9.h>
#include <platform/testing.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "services/memory_handler.h"
#include "app/window_handler.h"
#include "lightbake/bake_directions.h"
#include "lightbake/light_baker.h"
#include "math/constant_vectors.h"
#include "platform/d3d9/test_seam.h"
#include "render/device_states.h"
#include "render/material.h"
#include "scene/geometry.h"
#include "tests/support/windowless_present.h"

namespace {

constexpr float kPi = 3.14159265f;

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The process's CPU seconds over all its threads: beside the wall time, what the bake costs
// when the machine is shared.
double cpu_now() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A grid of rows x cols quads, two faces each, on the vertices position(i, j) for i in
// 0..rows and j in 0..cols; faces turn so that a grid laid out along +x and +z faces up.
template <class Position>
void build_quad_grid(Geometry& g, uint32_t rows, uint32_t cols, Position&& position) {
  g = Geometry{};
  g.init((rows + 1) * (cols + 1), 2 * rows * cols);
  for (uint32_t i = 0; i <= rows; ++i)
    for (uint32_t j = 0; j <= cols; ++j) g.vertices[i * (cols + 1) + j].position = position(i, j);
  uint32_t f = 0;
  auto at = [&](uint32_t i, uint32_t j) { return &g.vertices[i * (cols + 1) + j]; };
  for (uint32_t i = 0; i < rows; ++i)
    for (uint32_t j = 0; j < cols; ++j) {
      GeometryFace* a = &g.faces[f++];
      a->corners[0] = at(i, j), a->corners[1] = at(i, j + 1), a->corners[2] = at(i + 1, j + 1);
      GeometryFace* b = &g.faces[f++];
      b->corners[0] = at(i, j), b->corners[1] = at(i + 1, j + 1), b->corners[2] = at(i + 1, j);
    }
}

// An n x n grid of quads over [-half, half]^2 at y = 0, facing up.
void build_floor(Geometry& g, uint32_t n, float half) {
  build_quad_grid(g, n, n, [&](uint32_t i, uint32_t j) {
    return Vector3(-half + 2 * half * float(i) / float(n), 0, -half + 2 * half * float(j) / float(n));
  });
}

// A unit sphere of `stacks` x `slices` quads (1,000 faces for 20 x 25), facing out.
void build_sphere(Geometry& g, uint32_t stacks, uint32_t slices) {
  build_quad_grid(g, stacks, slices, [&](uint32_t i, uint32_t j) {
    float t = kPi * float(i) / float(stacks), p = 2 * kPi * float(j) / float(slices);
    return Vector3(std::sin(t) * std::cos(p), std::cos(t), std::sin(t) * std::sin(p));
  });
}

struct BakeScene {
  Material lit;
  std::vector<std::unique_ptr<Geometry>> meshes;
  std::vector<Geometry> instances = std::vector<Geometry>(64);
  uint32_t instance_count = 0;
  uint32_t lit_faces = 0;

  Geometry& mesh(void (*build)(Geometry&, uint32_t, uint32_t), uint32_t a, uint32_t b) {
    meshes.push_back(std::make_unique<Geometry>());
    Geometry& g = *meshes.back();
    build(g, a, b);
    g.submeshes[0].material = &lit;
    g.build_buffers();
    return g;
  }
  void place(Geometry& mesh, float scale, const Vector3& at) {
    Geometry& instance = instances[instance_count++];
    mesh.clone_into(&instance);
    instance.matrix.set_identity();
    instance.matrix.m[0][0] = instance.matrix.m[1][1] = instance.matrix.m[2][2] = scale;
    instance.matrix.m[3][0] = at.x, instance.matrix.m[3][1] = at.y, instance.matrix.m[3][2] = at.z;
    lit_faces += instance.face_count;
  }
};

// A floor of `floor_cells`^2 quads over 10 x 10 units and `spheres` spheres of 1,000
// faces in rows on it.
void build_scene(BakeScene& s, uint32_t floor_cells, uint32_t spheres) {
  s.lit.flags = MATERIAL_FACE_LIGHT;
  Geometry& floor = s.mesh([](Geometry& g, uint32_t n, uint32_t) { build_floor(g, n, 5.0f); }, floor_cells, 0);
  s.place(floor, 1, Vector3(0, 0, 0));
  Geometry& sphere = s.mesh(build_sphere, 20, 25);
  for (uint32_t k = 0; k < spheres; ++k) {
    float x = -4.0f + 8.0f * float(k % 6) / 5.0f, z = -4.0f + 8.0f * float(k / 6) / 4.0f;
    s.place(sphere, 0.4f + 0.05f * float(k % 4), Vector3(x, 0.5f, z));
  }
}

IDirect3DDevice9* make_device() {
  const D3DPRESENT_PARAMETERS pp = d3d9_test::present_parameters({.width = 640, .height = 480});
  IDirect3DDevice9* d = nullptr;
  if (platform::d3d9::testing::create_windowless_device(pp, &d) != D3D_OK) std::exit(1);
  return d;
}

void run(const char* name, uint32_t floor_cells, uint32_t spheres, uint32_t samples, uint32_t resolution,
         unsigned threads, int repeats) {
  platform::testing::set_worker_threads(threads);
  g_device = make_device();
  for (auto& entry : g_texture_cache) entry = nullptr;
  BakeScene scene;
  build_scene(scene, floor_cells, spheres);
  LightGrid grid{};
  grid.allocate(10, 4, 10);
  grid.centre = Vector3(0, 1, 0);
  grid.half_size = Vector3(5, 1, 5);
  double best = 1e30, cpu = 0;
  for (int r = 0; r < repeats; ++r) {
    double start = now(), cpu_start = cpu_now();
    LightBaker baker;
    baker.bake(scene.instances.data(), scene.instance_count, samples, 16.0f, resolution, Vector3(0, 0.5f, 0), nullptr,
               1.0f, 1.0f, &grid);
    double wall = now() - start;
    if (wall < best) best = wall, cpu = cpu_now() - cpu_start;
  }
  BakeDirections dirs(samples);
  int rendered = 0;
  for (int32_t i = 0; i < dirs.a; ++i)
    for (int32_t j = 0; j < dirs.a; ++j) {
      Vector3 d;
      rendered += dirs.direction(i, j, &d);
    }
  double load[3] = {};
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = -1;
    std::fclose(f);
  }
  std::printf("%s: %u lit faces, %u probe cells, samples %u (%d directions) at %u, %u threads: %.3f s "
              "(%.2f ms per direction, %.3f CPU s; load %.2f)\n",
              name, scene.lit_faces, 400u, samples, rendered, resolution, threads, best, 1000 * best / rendered, cpu,
              load[0]);
  mem_free(grid.cells);
  g_device->Release();
  g_device = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  g_memory_handler.init();
  g_axis_x = Vector3(1, 0, 0);
  g_axis_y = Vector3(0, 1, 0);
  g_axis_z = Vector3(0, 0, 1);
  for (unsigned threads : {1u, 8u}) run("B", 50, 15, 256, 256, threads, repeats);
  for (unsigned threads : {1u, 8u}) run("C", 100, 30, 400, 256, threads, repeats);
  platform::testing::set_worker_threads(0);
  return 0;
}
