// Mesh building on one thread: a sphere subdivided three times and smoothed, and each
// modifier on a mesh of about 100,000 faces, as the loader runs them.
#include <benchmark/benchmark.h>

#include <cmath>

#include "services/memory_handler.h"
#include "modeling/tube.h"
#include "scene/geometry.h"
#include "texgen/bitmap.h"

namespace {

// Mesh with a scope-bound lifetime: the destructor frees the vertex, face and adjacency arrays, so
// a fresh one can be made in each benchmark iteration without the heap growing.
struct BenchGeometry : Geometry {
  BenchGeometry() : Geometry{} {
    // A function-local static runs its initialiser once per process, so the first mesh constructed
    // sets the memory handler up and later ones skip it. This happens before that mesh makes any
    // of its own arrays.
    static const bool arena = g_memory_handler.init();
    (void)arena;
  }
  ~BenchGeometry() {
    mem_free(vertices);
    mem_free(faces);
    mem_free(adjacency);
  }
};

// Assignment overwrites the counters, so after many iterations they show the last mesh's size, not
// a sum.
void report(benchmark::State& state, const Geometry& g) {
  state.counters["vertices"] = g.vertex_count;
  state.counters["faces"] = g.face_count;
}

// Sphere of n segments (12 n^2 faces), subdivided three times (x 64) and smoothed once.
void BM_SphereSubdividedThreeTimesAndSmoothed(benchmark::State& state) {
  // Face counts by the formula above: 8 segments give 768, ending at 49,152; 13 give 2,028, ending
  // at 129,792.
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  uint32_t vertices = 0, faces = 0;
  for (auto _ : state) {
    // Nothing is paused in this loop, so the time covers the primitive, the adjacency, every step
    // after it and the freeing of the mesh at the end of the body.
    BenchGeometry g;
    g.make_sphere(n);
    g.build_adjacency();
    for (int i = 0; i < 3; ++i) g.subdivide();
    g.smooth(1);
    // The sizes are copied out because the mesh is gone by the time the counters are set.
    vertices = g.vertex_count;
    faces = g.face_count;
    benchmark::DoNotOptimize(g.vertices);
  }
  state.counters["vertices"] = vertices;
  state.counters["faces"] = faces;
}
BENCHMARK(BM_SphereSubdividedThreeTimesAndSmoothed)->Arg(8)->Arg(13)->Unit(benchmark::kMillisecond);

// A sphere of 9 segments subdivided three times: 62,208 faces; or the grid of 224
// segments: 100,352 faces. Built once outside the timing, copied for each run.
void base_mesh(Geometry& g, bool grid) {
  if (grid) {
    g.make_grid(224);
  } else {
    g.make_sphere(11);  // 1,452 faces
    g.build_adjacency();
    g.subdivide();
    g.subdivide();
    g.subdivide();  // 92,928 faces
  }
  // Both branches end here, so a modifier gets adjacency that matches the final faces: the grid
  // has none until now, and the sphere has been subdivided since its last build.
  g.build_adjacency();
}

// Times op alone on a fresh base mesh. The mesh is made again for each iteration with the clock
// paused, because op changes it in place and a second application would start from different
// geometry.
template <typename Op>
void run_modifier(benchmark::State& state, bool grid, Op op) {
  for (auto _ : state) {
    state.PauseTiming();
    BenchGeometry g;
    base_mesh(g, grid);
    state.ResumeTiming();
    op(g);
    benchmark::DoNotOptimize(g.vertices);
    state.PauseTiming();
    report(state, g);
    // The clock must be running again before the body ends, since the next iteration begins by
    // pausing it. The mesh's destructor runs after this line, so freeing it is part of the
    // measured time.
    state.ResumeTiming();
  }
}

// Has its own loop because base_mesh already subdivides three times; here the third step, which
// makes four faces of each, is the one being timed.
void BM_Subdivide(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    BenchGeometry g;
    g.make_sphere(11);
    g.build_adjacency();
    g.subdivide();
    g.subdivide();  // 23,232 faces
    state.ResumeTiming();
    g.subdivide();  // to 92,928
    state.PauseTiming();
    report(state, g);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Subdivide)->Unit(benchmark::kMillisecond);

void BM_Smooth(benchmark::State& state) {
  // The flag picks the base mesh: false for the subdivided sphere, true for the flat grid.
  run_modifier(state, false, [](Geometry& g) { g.smooth(1); });
}
BENCHMARK(BM_Smooth)->Unit(benchmark::kMillisecond);

void BM_SmoothingGroupsByAngle(benchmark::State& state) {
  run_modifier(state, false, [](Geometry& g) { g.assign_smoothing_groups(0.3f); });
}
BENCHMARK(BM_SmoothingGroupsByAngle)->Unit(benchmark::kMillisecond);

void BM_ExtrudeInBox(benchmark::State& state) {
  // The grid's middle quarter: 25,000 faces in one piece, 2 segments.
  run_modifier(state, true, [](Geometry& g) {
    g.extrude_in_box({0, 0, 0}, {0.5f, 0.1f, 0.5f}, {0, 0.3f, 0}, 2, 0.8f, 0.8f, 0.1f, 0.0f);
  });
}
BENCHMARK(BM_ExtrudeInBox)->Unit(benchmark::kMillisecond);

void BM_ExtrudeScattered(benchmark::State& state) {
  run_modifier(state, true,
               [](Geometry& g) { g.extrude_scattered({0, 0, 0}, 0.9f, {0, 3, 0}, 4.0f, 2, 7); });
}
BENCHMARK(BM_ExtrudeScattered)->Unit(benchmark::kMillisecond);

void BM_Bend(benchmark::State& state) {
  run_modifier(state, true, [](Geometry& g) { g.bend({0, 0, -1}, {0, 0, 1}, 1.5f, 0); });
}
BENCHMARK(BM_Bend)->Unit(benchmark::kMillisecond);

void BM_Lattice(benchmark::State& state) {
  // Corners of the unit cube, the four at y = 0 and then the four at y = 1 in the same order. Only
  // the seventh is moved, from (1, 1, 1) to (1.4, 1.2, 1.1).
  const Vector3 corners[8] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                              {0, 1, 0}, {1, 1, 0}, {1.4f, 1.2f, 1.1f}, {0, 1, 1}};
  run_modifier(state, false,
               [&](Geometry& g) { g.lattice_deform({0, 0, 0}, {0.1f, 0.2f, 0}, {1.1f, 1.1f, 1.1f}, corners); });
}
BENCHMARK(BM_Lattice)->Unit(benchmark::kMillisecond);

void BM_Displace(benchmark::State& state) {
  // Static because 65,536 floats take 256 KB, a lot for a stack. The values stay in 0..1 and are
  // filled before the timed loop; the bitmap refers to them by pointer.
  static float texels[256 * 256];
  for (int i = 0; i < 256 * 256; ++i) texels[i] = 0.5f + 0.5f * std::sin(0.01f * static_cast<float>(i));
  const Bitmap image{256, 256, BITMAP_GREY, texels};
  run_modifier(state, false, [&](Geometry& g) { g.displace_by_image(&image, 1, 2.0f, 2.0f, 0.1f, {1, 1, 1}); });
}
BENCHMARK(BM_Displace)->Unit(benchmark::kMillisecond);

void BM_Flip(benchmark::State& state) {
  run_modifier(state, false, [](Geometry& g) { g.flip_faces(); });
}
BENCHMARK(BM_Flip)->Unit(benchmark::kMillisecond);

void BM_Tube(benchmark::State& state) {
  const Vector3 path[] = {{-3, 0, 0}, {-2, 1, 0}, {-1, 0, 1}, {0, 1, 2}, {1, -1, 1}, {2, 0, 0}, {3, 1, -1}};
  for (auto _ : state) {
    BenchGeometry g;
    // Each of the 64 x 800 quads gives two faces. The 7 must match the number of points in path.
    build_round_tube(&g, 64, 800, path, 7, 0.2f);  // 102,400 faces
    benchmark::DoNotOptimize(g.vertices);
    report(state, g);
  }
}
BENCHMARK(BM_Tube)->Unit(benchmark::kMillisecond);

}  // namespace
