// Shader programs of the software device: a Direct3D 9 token stream is validated and
// translated once (create_program), then run on batches of kLanes vertices or pixels
// held in structure-of-arrays registers. Programs are immutable after creation and their
// run functions are const and reentrant, so worker threads may share one program.
#pragma once

#include <windef.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::d3d9::jit {
class CompiledPixels;
class RoutineCache;
class VertexRoutineSlot;
}

namespace platform::d3d9::shader {

// Vertices, or pixels as two 2 x 2 quads, per batch.
constexpr int kLanes = 8;
constexpr uint32_t kAllLanes = (1u << kLanes) - 1;
// Device float registers: every vertex program reads kVertexConstants, every pixel program
// kPixelConstants (a model reads only its own range of them).
constexpr int kVertexConstants = 256;
constexpr int kPixelConstants = 224;
constexpr int kVertexInputs = 16;
constexpr int kTexcoords = 8;
constexpr int kSamplers = 16;

// One four-component register for every lane, component-major: c[0] holds x of lanes
// 0..kLanes-1, c[1] y, c[2] z, c[3] w.
struct alignas(32) Lanes4 {
  float c[4][kLanes];
};

enum class Kind : uint8_t { Vertex, Pixel };

// A register bound by dcl: vertex inputs v0-v15 with D3DDECLUSAGE and usage index; in
// ps_2_0 the colour inputs v0-v1 (usage COLOR 10) and texture coordinates t0-t7
// (usage TEXCOORD 5) with the register number as index.
struct InputDeclaration {
  uint8_t reg = 0;           // register number (vN or tN)
  uint8_t usage = 0;         // D3DDECLUSAGE value
  uint8_t usage_index = 0;
  uint8_t write_mask = 0xF;  // components declared
};

// What the pipeline needs to know about a program to feed it and use its results.
struct ProgramInfo {
  Kind kind = Kind::Vertex;
  uint8_t major = 0, minor = 0;
  size_t token_count = 0;  // DWORDs from the version token through the end token

  // Vertex programs: declared inputs (every input register read is declared).
  std::vector<InputDeclaration> inputs;
  uint16_t inputs_read = 0;       // bit n: vN read
  bool writes_position = false;   // oPos
  uint8_t colors_written = 0;     // bit 0 oD0, bit 1 oD1
  uint8_t texcoords_written = 0;  // bit n: oTn
  bool writes_fog = false;        // oFog
  bool writes_point_size = false; // oPts

  // Pixel programs.
  uint8_t colors_read = 0;     // bit n: vN (diffuse, specular) needed
  uint8_t texcoords_read = 0;  // bit n: interpolated tN needed
  uint16_t samplers_used = 0;  // bit n: sampler / texture stage n sampled
  bool uses_texkill = false;   // may discard lanes (PixelLanes::killed)
  bool writes_depth = false;   // replaces PixelLanes::depth (oDepth, texdepth, texm3x2depth)
  bool uses_bump_env = false;  // reads StageParameters bump matrices (texbem, texbeml, bem)
};

// Vertex batch. The device fills count and the declared inputs; run_vertices writes the
// outputs, starting them from their defaults: oD0/oD1 (1, 1, 1, 1), oTn (0, 0, 0, 1),
// oPos (0, 0, 0, 0), fog and point size 0. Lanes at and above count are computed from
// whatever they hold and ignored.
struct VertexLanes {
  int count = kLanes;
  Lanes4 input[kVertexInputs];  // v0-v15
  Lanes4 position;              // oPos, clip space
  Lanes4 color[2];              // oD0, oD1, saturated to 0..1
  Lanes4 texcoord[kTexcoords];  // oT0-oT7
  alignas(32) float fog[kLanes];         // oFog (x)
  alignas(32) float point_size[kLanes];  // oPts (x)
};

// Pixel batch: lanes 4q + 0..3 are the pixels (x, y), (x + 1, y), (x, y + 1),
// (x + 1, y + 1) of quad q. Texture derivatives are the differences across each quad, so
// all four lanes of a quad need their interpolated inputs even where the primitive does
// not cover them; live marks the covered ones. Only inputs the program reads
// (ProgramInfo) need filling: unread ones are ignored.
struct PixelLanes {
  uint32_t live = kAllLanes;    // bit per lane
  Lanes4 color[2];              // v0 diffuse, v1 specular, 0..1
  Lanes4 texcoord[kTexcoords];  // t0-t7 as interpolated
  alignas(32) float depth[kLanes];  // in: interpolated depth 0..1; out: replaced when writes_depth
  // Results of run_pixels.
  Lanes4 out_color;      // oC0 (r0 in ps_1_x), saturated to 0..1
  uint32_t killed = 0;   // lanes discarded by texkill (a subset of live is what matters)
};

// One texture read for all lanes. Coordinates are final (projected already for texldp and
// projected ps_1_x reads); derivatives are per lane, in texture-coordinate units per pixel,
// and null where PixelContext::derivatives says the sampler does not use them.
struct SampleRequest {
  unsigned sampler = 0;        // ps_1_x: texture stage = tN register; ps_2_0: sN
  const Lanes4* coord = nullptr;        // u, v, w, q per lane
  const float (*ddx)[kLanes] = nullptr; // [0] du/dx, [1] dv/dx
  const float (*ddy)[kLanes] = nullptr; // [0] du/dy, [1] dv/dy
  const float* lod_bias = nullptr;      // texldb: per-lane bias added to the level of detail; else null
  uint32_t lanes = kAllLanes;           // lanes whose result is needed
};

// Implemented by the device: it owns textures and sampler states. A stage without a texture
// returns (0, 0, 0, 1). Called from worker threads; must not change shared state.
class TextureSampler {
 public:
  virtual ~TextureSampler() = default;
  virtual void sample(const SampleRequest& request, Lanes4* out) const = 0;
};

// Per-stage texture-stage states that pixel programs read.
struct StageParameters {
  float bump_matrix[4] = {0, 0, 0, 0};  // D3DTSS_BUMPENVMAT00, 01, 10, 11
  float luminance_scale = 0;            // D3DTSS_BUMPENVLSCALE
  float luminance_offset = 0;           // D3DTSS_BUMPENVLOFFSET
  bool projected = false;  // D3DTSS_TEXTURETRANSFORMFLAGS has D3DTTFF_PROJECTED: ps_1_1-1_3 tex divides
  uint8_t projected_component = 3;  // by this coordinate (the last of D3DTTFF_COUNTn)
};

struct LevelRead;  // level_read.h
class Program;

struct PixelContext {
  const float (*constants)[4] = nullptr;  // kPixelConstants device registers
  const TextureSampler* sampler = nullptr;
  // Samplers whose reads use texture derivatives (bit n: sampler n); the others are sampled
  // without them (SampleRequest::ddx and ddy null).
  uint16_t derivatives = 0xFFFF;
  // Samplers (bit n: sampler n) the device reads as one level, described by levels[n]: such
  // reads, except biased ones, are made inline instead of through `sampler`.
  uint8_t one_level = 0;
  const LevelRead* levels = nullptr;
  StageParameters stage[8];
  // Set by Program::prepare_pixels: the program's compiled routine for the sampler states
  // above (which must not change after it).
  const Program* prepared_program = nullptr;
  const jit::CompiledPixels* prepared_routine = nullptr;
};

struct Translated;  // the internal form (program_form.h)

class Program {
 public:
  explicit Program(std::unique_ptr<Translated> code);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  const ProgramInfo& info() const;

  // constants: kVertexConstants device registers; def constants of the program take
  // precedence over them, without changing them.
  void run_vertices(const float (*constants)[4], VertexLanes& io) const;
  void run_pixels(const PixelContext& context, PixelLanes& io) const;

  // The same runs with every instruction through the general interpreter, as a reference
  // for the pre-decoded form (tests compare the two).
  void run_vertices_reference(const float (*constants)[4], VertexLanes& io) const;
  void run_pixels_reference(const PixelContext& context, PixelLanes& io) const;

  // run_vertices runs a vertex program as machine code where the compiler translates all of
  // it and compiled routines are switched on; otherwise, and here always, through the
  // interpreter's pre-decoded form. Tests compare the two.
  void run_vertices_interpreted(const float (*constants)[4], VertexLanes& io) const;
  // Whether run_vertices runs machine code (compiling it now if it has not run yet).
  bool vertices_compiled() const;

  // run_pixels runs a pixel program as machine code where the compiler translates all of it
  // and compiled routines are switched on; otherwise, and here always, through the
  // interpreter's pre-decoded form. Tests compare the two.
  void run_pixels_interpreted(const PixelContext& context, PixelLanes& io) const;
  // Records in the context the routine compiled for its sampler states (at their first use),
  // which reads textures with those states baked in; an unprepared context runs the
  // routine that reads every texture through the interpreter's sample step.
  void prepare_pixels(PixelContext& context) const;
  // Whether run_pixels runs machine code (compiling it now if it has not run yet).
  bool pixels_compiled() const { return compiled_pixels(PixelContext{}) != nullptr; }
  // The routine run_pixels runs for the context (null: the interpreter), for callers that
  // run many batches under one context and look it up once.
  const jit::CompiledPixels* compiled_pixels(const PixelContext& context) const;

 private:

  std::unique_ptr<Translated> code_;
  std::unique_ptr<jit::RoutineCache> routines_;
  std::unique_ptr<jit::VertexRoutineSlot> vertex_routine_;
};

struct CreateResult {
  std::unique_ptr<Program> program;  // null on failure
  std::string error;                 // why it failed, naming the token offset
};

// Validates and translates a token stream of the given kind, reading at most max_tokens
// DWORDs (never beyond them). Accepted: vs_1_1; ps_1_1 to ps_1_4 and ps_2_0. Any malformed
// or unsupported stream fails (the device then returns D3DERR_INVALIDCALL).
CreateResult create_program(Kind kind, const DWORD* tokens, size_t max_tokens);

}  // namespace platform::d3d9::shader
