// Shader throughput: vertices per second through a 20-instruction vs_1_1 (interpreted and
// compiled) and pixels per second for a 1024 x 768 screen of a 4-instruction ps_1_1 and a
// 12-instruction ps_2_0, with a point sampler on a 256 x 256 texture standing in for the device's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/d3d9/shader/level_read.h"
#include "platform/d3d9/shader/shader.h"
#include "tools/shader_asm/assembler.h"

namespace shader = platform::d3d9::shader;

namespace {

// Assembles the text and turns its tokens into a program. A failure at either step prints the
// error and aborts, so callers use the returned pointer without a null check.
std::unique_ptr<shader::Program> build(const char* text, shader::Kind kind) {
  shader_asm::Result r = shader_asm::assemble(text);
  if (!r.ok) {
    std::fprintf(stderr, "%s\n", r.error.c_str());
    std::abort();
  }
  shader::CreateResult c = shader::create_program(kind, r.tokens.data(), r.tokens.size());
  if (!c.program) {
    std::fprintf(stderr, "%s\n", c.error.c_str());
    std::abort();
  }
  // The move is required: program is a member of a local, which a return does not move implicitly,
  // and a unique_ptr cannot be copied.
  return std::move(c.program);
}

class PointSampler : public shader::TextureSampler {
 public:
  PointSampler() : texels_(256 * 256 * 4) {
    // 37 is odd, so the values step through all 256 levels before repeating: index 7 gives 259 %
    // 256 = 3, stored as 3/255. The pattern repeats every 256 floats, or 64 texels, so every row
    // holds the same values and only the address read depends on y.
    for (size_t i = 0; i < texels_.size(); ++i) texels_[i] = float((i * 37) % 256) / 255.0f;
  }
  // Serves all lanes in one call, each with its own coordinate, and writes the four channels into
  // the same lane of out.
  void sample(const shader::SampleRequest& request, shader::Lanes4* out) const override {
    for (int l = 0; l < shader::kLanes; ++l) {
      float u = request.coord->c[0][l], v = request.coord->c[1][l];
      // The mask wraps coordinates outside 0 to 1, which works because the size is a power of two.
      // floorf has to come before the cast: u = -0.001 gives -0.256, floored to -1 and masked to
      // 255, where truncation would give texel 0.
      int x = int(floorf(u * 256.0f)) & 255, y = int(floorf(v * 256.0f)) & 255;
      const float* t = &texels_[size_t(y * 256 + x) * 4];
      for (int c = 0; c < 4; ++c) out->c[c][l] = t[c];
    }
  }

 private:
  std::vector<float> texels_;
};

// A full 1024 x 768 screen in 2 x 2 quads, two quads per batch.
void shade_screen(benchmark::State& state, const char* text) {
  // The program is built before the timing loop, so neither assembling nor translating counts
  // towards the pixel rate.
  auto program = build(text, shader::Kind::Pixel);
  PointSampler sampler;
  static float constants[shader::kPixelConstants][4];
  // Fills c0 to c7, the highest register the two pixel programs name; being static, the rest stay
  // zero. Values run from 0.25 in c0.x to 0.875 in c7.w.
  for (int i = 0; i < 8; ++i)
    for (int c = 0; c < 4; ++c) constants[i][c] = 0.25f + 0.0625f * float(i + c);
  shader::PixelContext context;
  context.constants = constants;
  context.sampler = &sampler;
  const int width = 1024, height = 768;
  shader::PixelLanes io;
  double sum = 0;
  for (auto _ : state) {
    // Steps of 4 across and 2 down cover 8 pixels per batch, one per lane, so these steps and the
    // lane arithmetic below must change together with kLanes.
    for (int y = 0; y < height; y += 2) {
      for (int x = 0; x < width; x += 4) {
        for (int l = 0; l < shader::kLanes; ++l) {
          // Bit 0 of the lane picks the column in a quad, bit 1 the row and bit 2 the second quad:
          // lane 6 is pixel (x + 2, y + 1). The 0.5 moves the position to the pixel centre.
          float px = float(x + (l & 1) + (l >> 2) * 2) + 0.5f, py = float(y + ((l >> 1) & 1)) + 0.5f;
          io.texcoord[0].c[0][l] = px / float(width);
          io.texcoord[0].c[1][l] = py / float(height);
          io.texcoord[0].c[2][l] = 0;
          io.texcoord[0].c[3][l] = 1;
          io.color[0].c[0][l] = io.color[0].c[1][l] = io.color[0].c[2][l] = io.color[0].c[3][l] = 0.75f;
        }
        // The inputs are refilled before each call inside the timed loop, so the reported rate
        // includes that work as well as the shader and the sampler.
        program->run_pixels(context, io);
        sum += io.out_color.c[0][0];
      }
    }
  }
  // Keeps the accumulated sum observable, so the compiler cannot drop the additions as unused.
  benchmark::DoNotOptimize(sum);
  // The value is the work of one iteration, 0.786432 Mpixels, which the library multiplies by the
  // iteration count and divides by the time: 10 ms per screen reads as about 78.6.
  state.counters["Mpixels/s"] =
      benchmark::Counter(double(width) * height * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Ps11TextureTimesDiffuse(benchmark::State& state) {
  // The + pairs the alpha mul with the colour mul before it. The last mul writes only rgb, so the
  // alpha of r0, the output register in ps_1_1, stays t0 times v0.
  shade_screen(state,
               "ps_1_1\n"
               "tex t0\n"
               "mul r0.rgb, t0, v0\n"
               "+mul r0.a, t0, v0\n"
               "mul r0.rgb, r0, c0\n");
}
BENCHMARK(BM_Ps11TextureTimesDiffuse)->Unit(benchmark::kMillisecond);

void BM_Ps20TwelveInstructions(benchmark::State& state) {
  // The dcl lines only declare inputs and the sampler; the twelve counted instructions run from
  // texld to mov.
  shade_screen(state,
               "ps_2_0\n"
               "dcl t0.xy\n"
               "dcl v0\n"
               "dcl_2d s0\n"
               "texld r0, t0, s0\n"
               "mul r1, r0, v0\n"
               "mad r2, r1, c0, c1\n"
               "dp3 r3.x, r2, c2\n"
               "rsq r3.y, r3.x\n"
               "mul r4, r2, r3.y\n"
               "max r4, r4, c3\n"
               "lrp r5, c4, r4, r1\n"
               "cmp r5, r5.x, r5, c5\n"
               "add r5, r5, c6\n"
               "mul_sat r5, r5, c7\n"
               "mov oC0, r5\n");
}
BENCHMARK(BM_Ps20TwelveInstructions)->Unit(benchmark::kMillisecond);

// A 20-instruction vs_1_1 (lighting, two matrices, fog): what 100k vertices cost in the
// interpreter and as a compiled routine.
const char* const kVs11 =
      "vs_1_1\n"
      "dcl_position v0\n"
      "dcl_normal v1\n"
      "dcl_texcoord v2\n"
      "m4x4 oPos, v0, c0\n"        // 1
      "m3x3 r0.xyz, v1, c4\n"      // 2
      "dp3 r1.x, r0, r0\n"         // 3
      "rsq r1.x, r1.x\n"           // 4
      "mul r0, r0, r1.x\n"         // 5
      "dp3 r2.x, r0, c8\n"         // 6
      "dp3 r2.y, r0, c9\n"         // 7
      "mov r2.w, c10.w\n"          // 8
      "lit r3, r2\n"               // 9
      "mad r4, r3.y, c11, r3.x\n"  // 10
      "mad oD0, r3.z, c13, r4\n"   // 11
      "mov oD1, c14\n"             // 12
      "mad r5, v2, c15, r4\n"      // 13
      "mov oT0, r5\n"              // 14
      "m4x4 r6, v0, c20\n"         // 15
      "rcp r6.w, r6.w\n"           // 16
      "mul oT1, r6, r6.w\n"        // 17
      "dp4 r7.x, v0, c17\n"        // 18
      "max r7.x, r7.x, c10.x\n"    // 19
      "mov oFog, r7.x\n";          // 20

void transform_vertices(benchmark::State& state, bool compiled) {
  auto program = build(kVs11, shader::Kind::Vertex);
  // Checked before the loop, so a program without a routine reports an error instead of a time.
  // The interpreted run never asks, because the test stops at the flag.
  if (compiled && !program->vertices_compiled()) {
    state.SkipWithError("no compiled routine (the CPU lacks AVX2?)");
    return;
  }
  static float constants[shader::kVertexConstants][4];
  // 32 registers cover the highest one read, c23, the last row of the m4x4 at c20. Values cycle
  // through seven steps from -0.25 to 0.5.
  for (int i = 0; i < 32; ++i)
    for (int c = 0; c < 4; ++c) constants[i][c] = 0.125f * float((i + c) % 7) - 0.25f;
  const int vertices = 100000;
  shader::VertexLanes io;
  double sum = 0;
  for (auto _ : state) {
    for (int v = 0; v < vertices; v += shader::kLanes) {
      for (int l = 0; l < shader::kLanes; ++l) {
        float f = float(v + l) * 0.001f;
        for (int c = 0; c < 4; ++c) {
          // The position gets w = 1 and x, y, z of f, f + 1 and f + 2, so it differs for each
          // vertex, while the normal below is the same for all.
          io.input[0].c[c][l] = c == 3 ? 1.0f : f + float(c);
          io.input[1].c[c][l] = 0.5f - float(c) * 0.25f;
          io.input[2].c[c][l] = f;
        }
      }
      // Both paths get identical inputs and constants, so the difference between the two
      // benchmarks is the execution path.
      if (compiled) program->run_vertices(constants, io);
      else program->run_vertices_interpreted(constants, io);
      sum += io.position.c[0][0];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.counters["Mvertices/s"] =
      benchmark::Counter(double(vertices) * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}
void BM_Vs11TwentyInstructions(benchmark::State& state) { transform_vertices(state, false); }
void BM_Vs11TwentyInstructionsCompiled(benchmark::State& state) { transform_vertices(state, true); }
BENCHMARK(BM_Vs11TwentyInstructions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Vs11TwentyInstructionsCompiled)->Unit(benchmark::kMillisecond);

// Compiling the vertex program: translated alone, and translated with its routine compiled.
void translate_vertex_program(benchmark::State& state, bool compile) {
  // Assembled once outside the loop, so the time covers create_program, the optional routine and
  // the release of the program when c goes out of scope.
  shader_asm::Result r = shader_asm::assemble(kVs11);
  for (auto _ : state) {
    shader::CreateResult c = shader::create_program(shader::Kind::Vertex, r.tokens.data(), r.tokens.size());
    if (compile) benchmark::DoNotOptimize(c.program->vertices_compiled());
    benchmark::DoNotOptimize(c.program);
  }
}
void BM_Vs11Translate(benchmark::State& state) { translate_vertex_program(state, false); }
void BM_Vs11TranslateAndCompile(benchmark::State& state) { translate_vertex_program(state, true); }
BENCHMARK(BM_Vs11Translate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Vs11TranslateAndCompile)->Unit(benchmark::kMicrosecond);

// What compiling costs: the ps_1_1 and ps_2_0 programs translated alone, and translated with
// both their compiled routines built (the general one and one prepared for a bilinear
// one-level read); the difference is the compile time of two routines.
void translate_and_compile(benchmark::State& state, const char* text, bool compile) {
  shader_asm::Result r = shader_asm::assemble(text);
  std::vector<uint32_t> texels(64 * 64, 0xFF808080u);
  shader::LevelRead levels[8];
  // Only entry 0 is described, as both programs read a single texture, at stage 0. The texel
  // vector must outlive the loop because the level keeps a bare pointer to it.
  levels[0].linear = true;
  levels[0].level.texels = texels.data();
  levels[0].level.w = levels[0].level.h = 64;
  PointSampler sampler;
  for (auto _ : state) {
    shader::CreateResult c = shader::create_program(shader::Kind::Pixel, r.tokens.data(), r.tokens.size());
    if (compile) {
      // A new context for every iteration, so no prepared routine carries over from the previous
      // program.
      shader::PixelContext context;
      context.sampler = &sampler;
      context.one_level = 1;
      context.levels = levels;
      benchmark::DoNotOptimize(c.program->pixels_compiled());
      c.program->prepare_pixels(context);
      benchmark::DoNotOptimize(context.prepared_routine);
    }
    benchmark::DoNotOptimize(c.program);
  }
}
// These two texts repeat the instructions of the throughput benchmarks above; change both copies
// together, or the translation times will describe other programs than the pixel rates.
const char* const kPs11 = "ps_1_1\ntex t0\nmul r0.rgb, t0, v0\n+mul r0.a, t0, v0\nmul r0.rgb, r0, c0\n";
const char* const kPs20 =
    "ps_2_0\ndcl t0.xy\ndcl v0\ndcl_2d s0\ntexld r0, t0, s0\nmul r1, r0, v0\nmad r2, r1, c0, c1\n"
    "dp3 r3.x, r2, c2\nrsq r3.y, r3.x\nmul r4, r2, r3.y\nmax r4, r4, c3\nlrp r5, c4, r4, r1\n"
    "cmp r5, r5.x, r5, c5\nadd r5, r5, c6\nmul_sat r5, r5, c7\nmov oC0, r5\n";
void BM_Ps11Translate(benchmark::State& state) { translate_and_compile(state, kPs11, false); }
void BM_Ps11TranslateAndCompileTwoRoutines(benchmark::State& state) { translate_and_compile(state, kPs11, true); }
void BM_Ps20Translate(benchmark::State& state) { translate_and_compile(state, kPs20, false); }
void BM_Ps20TranslateAndCompileTwoRoutines(benchmark::State& state) { translate_and_compile(state, kPs20, true); }
BENCHMARK(BM_Ps11Translate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ps11TranslateAndCompileTwoRoutines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ps20Translate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ps20TranslateAndCompileTwoRoutines)->Unit(benchmark::kMicrosecond);

}  // namespace
