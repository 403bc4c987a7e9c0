// The driver of one program run over an image: parameters, setup, bounds, then the
// per-texel program over the texels inside the bounds, row by row from the top.
#include <atomic>
#include <bit>

#include "services/memory_handler.h"
#include "pack/ref.h"
#include "texgen/bitmap.h"
#include "texgen/tex_vm.h"
#include "texgen/texel_workers.h"

namespace {

// Below this many texels a loop is not worth sharing between threads.
constexpr uint64_t PARALLEL_MIN_TEXELS = 8192;

// Texture coordinates by repeated addition, as the loop forms them.
void coordinates(float* out, uint32_t n, float step) {
  float c = 0;
  for (uint32_t i = 0; i < n; ++i) {
    out[i] = c;
    c = c + step;
  }
}

struct TexelLoop {
  Bitmap* image;
  const TexInstruction* pixel;
  uint32_t pixel_count;
  const float* u;
  const float* v;
  const uint32_t* columns;  // the visited columns, in order
  uint32_t column_count;
  const uint32_t* rows;     // the visited rows, in order
};

// Runs the pixel program over rows [first, end) of the visited rows; false on a fault.
bool run_rows(const TexelLoop& loop, TexVM& vm, uint32_t first, uint32_t end) {
  const uint32_t c = loop.image->channels();
  const uint32_t w = loop.image->width;
  for (uint32_t r = first; r < end; ++r) {
    const uint32_t y = loop.rows[r];
    const float v = loop.v[y];
    vm.registers[REG_V] = splat(v);
    for (uint32_t k = 0; k < loop.column_count; ++k) {
      const uint32_t x = loop.columns[k];
      const float u = loop.u[x];
      vm.registers[REG_UV] = TexCell{{u, v, 0, 0}};
      vm.registers[REG_U] = splat(u);
      float* t = loop.image->pixels + (size_t{y} * w + x) * c;
      vm.registers[REG_PIXEL] = c == 1 ? splat(t[0]) : TexCell{{t[0], t[1], t[2], t[3]}};
      vm.execute(loop.pixel, loop.pixel_count);
      if (vm.fault) return false;
      if (c == 1) {
        t[0] = vm.output.v[3];
      } else {
        t[0] = vm.output.v[0];
        t[1] = vm.output.v[1];
        t[2] = vm.output.v[2];
        t[3] = vm.output.v[3];
      }
    }
  }
  return true;
}

// Whether a slot below sp holds this image's handle, so the program could read what it writes.
bool slots_name(const TexVM& vm, uint32_t handle) {
  for (uint32_t i = 0; i < vm.sp && i < TEXVM_SLOT_COUNT; ++i) {
    for (float f : vm.slots[i].v) {
      if (std::bit_cast<uint32_t>(f) == handle) return true;
    }
  }
  return false;
}

// Decodes a program into the arena (released with the caller's mark).
const TexInstruction* decode(const TexProgram& program, uint32_t* count) {
  auto* code = static_cast<TexInstruction*>(arena_alloc(program.size * sizeof(TexInstruction)));
  *count = code ? decode_tex_program(program, code) : 0;
  return code;
}

void run_once(TexVM& vm, const TexProgram& program) {
  uint32_t count;
  const TexInstruction* code = decode(program, &count);
  if (!code && program.size) return vm.stop_with_fault();
  vm.execute(code, count);
}

}  // namespace

bool Bitmap::run_programs(const TexProgram* setup, const TexProgram* pixel, const uint8_t* block, uint32_t count,
                          const uint8_t* kinds, const TexProgram* bounds) {
  void* mark = arena_mark();
  TexVM vm;
  const float du = 1.0f / static_cast<float>(width);
  const float dv = 1.0f / static_cast<float>(height);
  vm.load_parameters(block, count, kinds);
  vm.registers[REG_WIDTH] = splat(static_cast<float>(width));
  vm.registers[REG_HEIGHT] = splat(static_cast<float>(height));
  const uint32_t handle = ref_register(this);
  vm.registers[REG_IMAGE].v[0] = std::bit_cast<float>(handle);

  if (!vm.fault && setup) run_once(vm, *setup);
  float umin = 0, vmin = 0, umax = 1, vmax = 1;
  if (!vm.fault && bounds) {
    run_once(vm, *bounds);
    umin = vm.result.v[0];
    vmin = vm.result.v[1];
    umax = vm.result.v[2];
    vmax = vm.result.v[3];
  }

  const uint32_t c = channels();
  bool ok = !vm.fault;
  if (ok && pixel && pixels && value_count() && (c == 1 || c == 4)) {
    auto* u = static_cast<float*>(arena_alloc(width * 4));
    auto* v = static_cast<float*>(arena_alloc(height * 4));
    auto* columns = static_cast<uint32_t*>(arena_alloc(width * 4));
    auto* rows = static_cast<uint32_t*>(arena_alloc(height * 4));
    uint32_t code_count = 0;
    const TexInstruction* code = decode(*pixel, &code_count);
    if (!u || !v || !columns || !rows || (pixel->size && !code)) {
      ok = false;
    } else {
      coordinates(u, width, du);
      coordinates(v, height, dv);
      uint32_t column_count = 0, row_count = 0;
      for (uint32_t x = 0; x < width; ++x) {
        if (u[x] >= umin && !(u[x] > umax)) columns[column_count++] = x;
      }
      for (uint32_t y = 0; y < height; ++y) {
        if (v[y] >= vmin && !(v[y] > vmax)) rows[row_count++] = y;
      }
      const TexelLoop loop{this, code, code_count, u, v, columns, column_count, rows};
      const bool shared = texgen_thread_count() > 1 && uint64_t{row_count} * column_count >= PARALLEL_MIN_TEXELS &&
                          tex_program_is_texel_independent(*pixel) && !slots_name(vm, handle);
      if (!shared) {
        ok = run_rows(loop, vm, 0, row_count);
      } else {
        std::atomic<bool> all_ok{true};
        parallel_rows(row_count, [&](uint32_t first, uint32_t end, uint32_t) {
          TexVM local = vm;
          if (!run_rows(loop, local, first, end)) all_ok.store(false);
        });
        ok = all_ok.load();
      }
    }
  }
  arena_release_to(mark);
  return ok;
}
