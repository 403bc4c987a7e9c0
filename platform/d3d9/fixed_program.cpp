#include "platform/d3d9/fixed_program.h"

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/d3d9/fixed_function.h"
#include "platform/d3d9/shader/program_form.h"
#include "platform/d3d9/shader/shader_stages.h"
#include "platform/d3d9/shader/tokens.h"
#include "platform/d3d9/shader_pixel_path.h"

namespace platform::d3d9 {

namespace {

using shader::File;
using shader::Instruction;
using shader::Op;
using shader::Source;
namespace tokens = shader::tokens;

std::atomic<uint64_t> g_selected{0};

// Device constants of the program: the texture factor, then each stage's constant.
constexpr int kFactorConst = 0;
constexpr int kStageConst = 1;

// Local registers: the current colour is oC0 itself once a stage writes it; the temp
// register, the stage's texture and scratch for operations of several steps.
constexpr int16_t kCurrent = shader::kRegPixelColor;
constexpr int16_t kTemp = shader::kRegTemp + 0;
constexpr int16_t kTexture = shader::kRegTemp + 1;
constexpr int16_t kScratch = shader::kRegTemp + 2;  // four registers

constexpr uint8_t kColour = 0x7, kAlpha = 0x8, kAll = 0xF;

bool reads_texture(const StageSetup& g) {
  auto tex = [](uint8_t a) { return (a & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
  bool reads = g.color_op == D3DTOP_BLENDTEXTUREALPHA || g.color_op == D3DTOP_BLENDTEXTUREALPHAPM ||
               g.alpha_op == D3DTOP_BLENDTEXTUREALPHA || g.alpha_op == D3DTOP_BLENDTEXTUREALPHAPM;
  for (int k = 0; k < 3; ++k) reads |= tex(g.color_arg[k]) || tex(g.alpha_arg[k]);
  return reads;
}

// Whether a program computes the state's stages as the combiner does, and reads its
// textures as the combiner samples them (one level, unprojected, two coordinates).
bool translatable(const DrawState& s) {
  if (s.pixel_program || s.pixel_stage != &FixedPixelStage::instance() || s.stage_count < 1) return false;
  for (int st = 0; st < s.stage_count; ++st) {
    const StageSetup& g = s.stage[st];
    if (g.color_op == D3DTOP_PREMODULATE || g.color_op == D3DTOP_BUMPENVMAP ||
        g.color_op == D3DTOP_BUMPENVMAPLUMINANCE)
      return false;
    if (!g.has_texture || !reads_texture(g)) continue;
    if (g.projected || g.sampler.needs_lod() || g.texture.levels < 1) return false;
    if (!(s.texcoords_needed & (1u << st)) || s.tex_components[st] < 2) return false;
  }
  return true;
}

// The state's program key: what of the stages shapes the instructions.
std::string program_key(const DrawState& s) {
  std::string key;
  key.push_back(char(s.stage_count));
  key.push_back(char(s.specular_add));
  for (int st = 0; st < s.stage_count; ++st) {
    const StageSetup& g = s.stage[st];
    const uint8_t v[] = {g.color_op, g.alpha_op, g.color_arg[0], g.color_arg[1], g.color_arg[2], g.alpha_arg[0],
                         g.alpha_arg[1], g.alpha_arg[2], uint8_t(g.result_temp),
                         uint8_t(g.has_texture && reads_texture(g))};
    key.append(reinterpret_cast<const char*>(v), sizeof v);
  }
  return key;
}

Source source(File file, int16_t index) {
  Source s;
  s.file = file;
  s.index = index;
  return s;
}
Source reg(int16_t index) { return source(File::Reg, index); }

Source alpha_of(Source s) {
  for (uint8_t& c : s.swizzle) c = 3;
  return s;
}

// Emits the stages' instructions into a translated program.
class StageProgram {
 public:
  explicit StageProgram(shader::Translated& t) : t_(t) {
    t_.info.kind = shader::Kind::Pixel;
    t_.info.major = 2;
    t_.const_count = kStageConst + kStages;
    t_.defined_const.assign(size_t(t_.const_count), -1);
    current_ = input(0);
  }

  void stage(const DrawState& s, int st) {
    const StageSetup& g = s.stage[st];
    stage_ = st;
    sampled_ = g.has_texture && reads_texture(g);
    if (sampled_) {
      Instruction in;
      in.op = Op::Sample;
      in.stage = uint8_t(st);
      in.dst.index = kTexture;
      in.src[0].file = File::Texcoord;
      in.src[0].index = int16_t(st);
      t_.info.texcoords_read |= uint8_t(1u << st);
      t_.info.samplers_used |= uint16_t(1u << st);
      push(in);
    }
    const int16_t result = g.result_temp ? kTemp : kCurrent;
    if (g.color_op == D3DTOP_DOTPRODUCT3) {
      // 4 * ((a - 0.5) . (b - 0.5)) in every channel; the alpha operation does not run.
      Source a = with_modifier(arg(g.color_arg[1], false), tokens::kModBias, kColour, 0);
      Source b = with_modifier(arg(g.color_arg[2], false), tokens::kModBias, kColour, 1);
      emit(Op::Dp3, result, kAll, 4.0f, {a, b});
    } else {
      part(g.color_op, g.color_arg, kColour, result);
      if (g.alpha_op == D3DTOP_DISABLE) {
        // The current alpha as it is, unsaturated.
        if (!(current_.file == File::Reg && current_.index == result)) move(result, kAlpha, current_);
      } else {
        part(g.alpha_op, g.alpha_arg, kAlpha, result);
      }
    }
    if (result == kCurrent) current_ = reg(kCurrent);
  }

  void finish(const DrawState& s) {
    const bool in_place = current_.file == File::Reg && current_.index == kCurrent;
    if (s.specular_add) {
      emit(Op::Add, kCurrent, kColour, 1.0f, {current_, input(1)});
      if (!in_place) move(kCurrent, kAlpha, current_);
    } else if (!in_place) {
      move(kCurrent, kAll, current_);
    }
  }

 private:
  Source input(int16_t n) {
    t_.info.colors_read |= uint8_t(1u << n);
    return source(File::Input, n);
  }
  Source constant(int16_t n) { return source(File::Const, n); }
  Source one() {
    if (one_ < 0) {
      one_ = int16_t(t_.immediates.size() / 4);
      t_.immediates.insert(t_.immediates.end(), {1.0f, 1.0f, 1.0f, 1.0f});
    }
    return source(File::Immediate, one_);
  }
  Source texture() { return sampled_ ? reg(kTexture) : one(); }

  // An argument with its modifiers; `alpha`: read for the alpha channel (no replicate).
  Source arg(uint8_t a, bool alpha) {
    Source s;
    switch (a & D3DTA_SELECTMASK) {
      case D3DTA_DIFFUSE: s = input(0); break;
      case D3DTA_TEXTURE: s = texture(); break;
      case D3DTA_TFACTOR: s = constant(kFactorConst); break;
      case D3DTA_SPECULAR: s = input(1); break;
      case D3DTA_TEMP: s = reg(kTemp); break;
      case D3DTA_CONSTANT: s = constant(int16_t(kStageConst + stage_)); break;
      default: s = current_; break;
    }
    if ((a & D3DTA_ALPHAREPLICATE) && !alpha) s = alpha_of(s);
    if (a & D3DTA_COMPLEMENT) s.modifier = tokens::kModComplement;
    return s;
  }

  // A source with a modifier of its own: an already modified one is first moved to scratch.
  Source with_modifier(Source s, uint8_t modifier, uint8_t mask, int scratch) {
    if (s.modifier != tokens::kModNone) {
      const int16_t r = int16_t(kScratch + scratch);
      move(r, mask, s);
      s = reg(r);
    }
    s.modifier = modifier;
    return s;
  }

  // One operation on the colour or the alpha channel into `result`, saturated, with the
  // combiner's operations in its order.
  void part(uint8_t op, const uint8_t args[3], uint8_t mask, int16_t result) {
    const bool alpha = mask == kAlpha;
    const Source x = arg(args[1], alpha), y = arg(args[2], alpha), z = arg(args[0], alpha);
    // arg1's alpha channel, for the colour operations that add or scale by it.
    const Source xa = alpha_of(arg(args[1], true));
    auto blend_by = [&](Source by) { emit(Op::Lrp, result, mask, 1.0f, {alpha_of(by), x, y}); };
    switch (op) {
      case D3DTOP_SELECTARG2: move(result, mask, y, true); return;
      case D3DTOP_MODULATE: emit(Op::Mul, result, mask, 1.0f, {x, y}); return;
      case D3DTOP_MODULATE2X: emit(Op::Mul, result, mask, 2.0f, {x, y}); return;
      case D3DTOP_MODULATE4X: emit(Op::Mul, result, mask, 4.0f, {x, y}); return;
      case D3DTOP_ADD: emit(Op::Add, result, mask, 1.0f, {x, y}); return;
      case D3DTOP_SUBTRACT: emit(Op::Sub, result, mask, 1.0f, {x, y}); return;
      case D3DTOP_ADDSIGNED:
      case D3DTOP_ADDSIGNED2X: {
        // (x + y) - 0.5, then doubled: the sum first, the bias and scale as a modifier.
        const int16_t sum = kScratch;
        emit(Op::Add, sum, mask, 1.0f, {x, y}, false);
        Source s = reg(sum);
        s.modifier = op == D3DTOP_ADDSIGNED ? tokens::kModBias : tokens::kModSign;
        move(result, mask, s, true);
        return;
      }
      case D3DTOP_ADDSMOOTH: {
        // (x + y) - x * y
        emit(Op::Add, kScratch, mask, 1.0f, {x, y}, false);
        emit(Op::Mul, kScratch + 1, mask, 1.0f, {x, y}, false);
        emit(Op::Sub, result, mask, 1.0f, {reg(kScratch), reg(kScratch + 1)});
        return;
      }
      case D3DTOP_BLENDDIFFUSEALPHA: blend_by(input(0)); return;
      case D3DTOP_BLENDTEXTUREALPHA: blend_by(texture()); return;
      case D3DTOP_BLENDFACTORALPHA: blend_by(constant(kFactorConst)); return;
      case D3DTOP_BLENDCURRENTALPHA: blend_by(current_); return;
      case D3DTOP_BLENDTEXTUREALPHAPM: {
        // y * (1 - texture alpha) + x
        Source inv = alpha_of(texture());
        inv.modifier = tokens::kModComplement;
        emit(Op::Mad, result, mask, 1.0f, {y, inv, x});
        return;
      }
      case D3DTOP_MULTIPLYADD: emit(Op::Mad, result, mask, 1.0f, {x, y, z}); return;
      case D3DTOP_LERP: emit(Op::Lrp, result, mask, 1.0f, {z, x, y}); return;
      default: break;
    }
    if (!alpha) switch (op) {
        case D3DTOP_MODULATEALPHA_ADDCOLOR: emit(Op::Mad, result, mask, 1.0f, {xa, y, x}); return;
        case D3DTOP_MODULATECOLOR_ADDALPHA: emit(Op::Mad, result, mask, 1.0f, {x, y, xa}); return;
        case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
          emit(Op::Mad, result, mask, 1.0f, {with_modifier(xa, tokens::kModComplement, mask, 0), y, x});
          return;
        case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
          emit(Op::Mad, result, mask, 1.0f, {with_modifier(x, tokens::kModComplement, mask, 1), y, xa});
          return;
        default: break;
      }
    // SELECTARG1, and the colour-only operations on the alpha channel.
    move(result, mask, x, true);
  }

  void move(int16_t dst, uint8_t mask, Source s, bool saturate = false) {
    emit(Op::Mov, dst, mask, 1.0f, {s}, saturate);
  }

  void emit(Op op, int16_t dst, uint8_t mask, float scale, std::initializer_list<Source> src, bool saturate = true) {
    Instruction in;
    in.op = op;
    in.dst.index = dst;
    in.dst.mask = mask;
    in.dst.scale = scale;
    in.dst.saturate = saturate;
    int i = 0;
    for (const Source& s : src) in.src[i++] = s;
    push(in);
  }

  void push(const Instruction& in) {
    t_.regs_used |= uint64_t(1) << in.dst.index;
    for (int i = 0; i < shader::source_count(in.op); ++i)
      if (in.src[i].file == File::Reg) t_.regs_used |= uint64_t(1) << in.src[i].index;
    t_.code.push_back(in);
  }

  shader::Translated& t_;
  Source current_;  // where the current colour is: the diffuse colour until a stage writes it
  int stage_ = 0;
  bool sampled_ = false;
  int16_t one_ = -1;
};

std::unique_ptr<shader::Program> translate(const DrawState& s) {
  auto t = std::make_unique<shader::Translated>();
  StageProgram p(*t);
  for (int st = 0; st < s.stage_count; ++st) p.stage(s, st);
  p.finish(s);
  return std::make_unique<shader::Program>(std::move(t));
}

const shader::Program& stage_program(const DrawState& s) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<shader::Program>> programs;
  std::string key = program_key(s);
  std::lock_guard<std::mutex> lock(mutex);
  std::unique_ptr<shader::Program>& p = programs[key];
  if (!p) p = translate(s);
  return *p;
}

}  // namespace

bool configure_fixed_program(DrawState& s) {
  if (!translatable(s)) return false;
  const shader::Program& program = stage_program(s);
  float constants[shader::kPixelConstants][4] = {};
  std::memcpy(constants[kFactorConst], s.texture_factor, sizeof constants[0]);
  for (int st = 0; st < s.stage_count; ++st)
    std::memcpy(constants[kStageConst + st], s.stage[st].constant, sizeof constants[0]);
  // The program's setup, keeping what the combiner needs for lines and points.
  const uint8_t texcoords = s.texcoords_needed;
  bool lod[kStages];
  std::memcpy(lod, s.lod_needed, sizeof lod);
  configure_pixel_program(program, constants, s);
  s.pixel_stage = &FixedPixelStage::instance();
  s.texcoords_needed = uint8_t(texcoords | program.info().texcoords_read);
  std::memcpy(s.lod_needed, lod, sizeof lod);
  return true;
}

TrianglePath select_fixed_program_path(DrawState& s) {
  // The program drawer takes no fog, stencil or sRGB write: decided before translating.
  if (s.fog || s.stencil || s.srgb_write || s.write_mask == 0) return nullptr;
  if (!configure_fixed_program(s)) return nullptr;
  s.pixel_stage = &ShaderPixelStage::instance();
  TrianglePath path = select_shader_pixel_path(s);
  s.pixel_stage = &FixedPixelStage::instance();
  if (!path) {
    s.pixel_program = nullptr;
    return nullptr;
  }
  g_selected.fetch_add(1, std::memory_order_relaxed);
  return path;
}

namespace testing {

uint64_t fixed_program_paths() { return g_selected.load(std::memory_order_relaxed); }

}  // namespace testing

}  // namespace platform::d3d9
