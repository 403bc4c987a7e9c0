/*
 * Decodes texture bytecode into fixed-size instructions and runs them on a small machine of
 * four-float registers and slots. load_parameters fills the constant registers and the first
 * slots, decode_tex_program checks opcodes and operand indices, and execute fetches the operands
 * of each instruction and calls its handler through g_texop_handlers. Handlers take their input
 * from the machine and leave a value in result, or steer the run through ip, running, sp and base.
 * Registers, slots, base and noise outlast a run, so a setup program can prepare them for the
 * per-texel runs after it. A fault lasts too, so callers have to test it.
 */
#include "texgen/tex_vm.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "services/memory_handler.h"
#include "math/colour.h"
#include "math/float_to_int.h"
#include "math/matrix4.h"
#include "math/random.h"
#include "pack/ref.h"
#include "texgen/bitmap.h"

// Indexed by TexOp, as are g_texop_produces and g_texop_handlers. The decoder takes this many
// operands after an opcode, so a wrong count would make it read operand bytes as opcodes from
// there on.
const uint8_t g_texop_operand_count[TEXOP_COUNT] = {
    1, 2, 0, 0, 1, 2, 2, 2, 2, 0, 2, 2, 1, 4, 1, 4, 1, 0, 0, 0, 2, 2, 0, 2, 2, 1, 2, 2, 3, 0, 1, 1, 2, 2,
};
// An entry of 1 makes execute move result into REG_R1 before the next instruction; opcodes that
// only steer the run or change state have 0, so the recent results stay where they are.
const uint8_t g_texop_produces[TEXOP_COUNT] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1,
};

// Takes the raw bits, not a converted number: handles and flags travel inside cells as float bit
// patterns, and word_cell is the way in.
uint32_t cell_word(const TexCell& c) { return std::bit_cast<uint32_t>(c.v[0]); }

TexCell word_cell(uint32_t word) {
  const float f = std::bit_cast<float>(word);
  return TexCell{{f, f, f, f}};
}

TexCell splat(float f) { return TexCell{{f, f, f, f}}; }

const Bitmap* cell_bitmap(const TexCell& c) { return static_cast<const Bitmap*>(ref_address(cell_word(c))); }

namespace {

// A texel as a cell: a one-channel value in all four components, else its first four channels.
TexCell texel_cell(const Bitmap& b, size_t x, size_t y) {
  const uint32_t c = b.channels();
  const float* t = b.pixels + (y * b.width + x) * c;
  if (c == 1) return splat(t[0]);
  // An image with three channels leaves the fourth component 0.
  TexCell out{{0, 0, 0, 0}};
  for (uint32_t i = 0; i < c && i < 4; ++i) out.v[i] = t[i];
  return out;
}

// Zero sides must be turned away here, because the samplers use width - 1 and height - 1 as
// unsigned masks, which would wrap to all ones.
bool has_texels(const Bitmap* b) { return b && b->pixels && b->width && b->height && b->channels(); }

// Squared length summed z, y, x.
float length_zyx(float dx, float dy, float dz) { return sqrtf(dz * dz + dy * dy + dx * dx); }

// For handlers with one operand, b holds whatever an earlier instruction left in operands[1], so
// their functions must ignore it.
template <typename F>
void per_component(TexVM& vm, F f) {
  const TexCell& a = vm.operands[0];
  const TexCell& b = vm.operands[1];
  for (int i = 0; i < 4; ++i) vm.result.v[i] = f(a.v[i], b.v[i]);
}

}  // namespace

// Clears everything, including sp, base and fault; any member added to the class has to be valid
// as all-zero bytes.
TexVM::TexVM() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

// running ends the present run, while fault stays set: no later load_parameters or execute clears
// it, and execute then gives up before calling a handler.
void TexVM::stop_with_fault() {
  fault = 1;
  running = 0;
}

void TexVM::load_parameters(const uint8_t* block, uint32_t count, const uint8_t* kinds) {
  registers[REG_ZERO] = splat(0.0f);
  registers[REG_ONE] = splat(1.0f);
  registers[REG_HALF] = splat(0.5f);
  registers[REG_QUARTER] = splat(0.25f);
  registers[REG_PI] = splat(3.14159274f);
  if (count > TEXVM_SLOT_COUNT) {
    // Too many parameters fault the machine, but the slots that exist are still loaded.
    fault = 1;
    count = TEXVM_SLOT_COUNT;
  }
  // The kinds alone decide how far p moves, so they must match the block's layout. For PARAM_INT,
  // PARAM_VECTOR3, PARAM_COLOUR the fields start at bytes 0, 4 and 16, and the block takes 20.
  const uint8_t* p = block;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t word;
    switch (kinds[i]) {
      case PARAM_RAW:
      case PARAM_POINTER:
      case PARAM_FLAGS:
        // Copied with memcpy because the block need not be aligned for 32-bit reads.
        std::memcpy(&word, p, 4);
        slots[i] = word_cell(word);
        p += 4;
        break;
      case PARAM_COLOUR: {
        std::memcpy(&word, p, 4);
        Vector4 c;
        colour_to_float4(&c, word);
        slots[i] = TexCell{{c.x, c.y, c.z, c.w}};
        p += 4;
        break;
      }
      case PARAM_INT: {
        int32_t n;
        std::memcpy(&n, p, 4);
        slots[i] = splat(static_cast<float>(n));
        p += 4;
        break;
      }
      case PARAM_VECTOR3: {
        float xyz[3];
        std::memcpy(xyz, p, 12);
        slots[i] = TexCell{{xyz[0], xyz[1], xyz[2], 1.0f}};
        p += 12;
        break;
      }
      // An unknown kind leaves its slot alone and uses up no bytes, so the next field is read from
      // the same place.
      default:
        break;
    }
  }
  // Pushes land just above the parameters, and a program that pops more than it pushed takes the
  // parameters themselves.
  sp = count;
}

// out needs room for code.size instructions, since the shortest one is a single byte. The bytes 5,
// 2, 0, 7 decode to one instruction: TEXOP_ADD of register 2 (REG_R1) and slot 7.
uint32_t decode_tex_program(const TexProgram& code, TexInstruction* out) {
  const uint8_t* ip = code.code;
  const uint8_t* end = code.code + code.size;
  uint32_t count = 0;
  while (ip < end) {
    TexInstruction& in = out[count++];
    in = TexInstruction{};
    const uint8_t op = *ip++;
    bool valid = op < TEXOP_COUNT;
    if (valid) {
      in.op = op;
      in.operand_count = g_texop_operand_count[op];
      in.produces = g_texop_produces[op];
    }
    for (uint32_t i = 0; valid && i < in.operand_count; ++i) {
      TexOperand& o = in.operands[i];
      if (ip >= end) {
        valid = false;
        break;
      }
      const uint8_t mode = *ip++;
      if (mode == OPERAND_SLOT || mode == OPERAND_BASED_SLOT) {
        valid = ip < end;
        if (!valid) break;
        o.source = mode == OPERAND_SLOT ? SOURCE_SLOT : SOURCE_BASED_SLOT;
        o.index = *ip++;
        // A based index can be judged only at run time, when base is known; fetch_operands does
        // that.
        valid = o.source == SOURCE_BASED_SLOT || o.index < TEXVM_SLOT_COUNT;
      } else if (mode == OPERAND_FLAG) {
        // A flag operand has two more bytes, the slot and then the mask, and both must lie inside
        // the program.
        valid = end - ip >= 2 && ip[0] < TEXVM_SLOT_COUNT;
        if (!valid) break;
        o.source = SOURCE_FLAG;
        o.index = ip[0];
        o.mask = ip[1];
        ip += 2;
      } else {
        valid = mode < TEXVM_REGISTER_COUNT;
        o.source = SOURCE_REGISTER;
        o.index = mode;
      }
    }
    if (!valid) {
      // After a bad byte the start of the next opcode is unknown, so decoding ends here. The entry
      // is still counted, and a run that returns before it is unaffected.
      in.op = TEXOP_INVALID;
      break;
    }
  }
  return count;
}

void TexVM::fetch_operands(const TexInstruction& in) {
  for (uint32_t i = 0; i < in.operand_count; ++i) {
    const TexOperand& o = in.operands[i];
    switch (o.source) {
      case SOURCE_REGISTER:
        operands[i] = registers[o.index];
        break;
      case SOURCE_SLOT:
        operands[i] = slots[o.index];
        break;
      case SOURCE_BASED_SLOT: {
        // With base 2 an operand index of 5 reads slot 7, so a loop that advances base can walk
        // through consecutive slots with the same instructions.
        const uint32_t s = base + o.index;
        if (s >= TEXVM_SLOT_COUNT) return stop_with_fault();
        operands[i] = slots[s];
        break;
      }
      default:
        // Only the low byte of the slot's word is tested: a word of 5 gives 1.0 under mask 4 and
        // 0.0 under mask 2.
        operands[i] = splat((cell_word(slots[o.index]) & 0xFF & o.mask) ? 1.0f : 0.0f);
        break;
    }
  }
}

void TexVM::execute(const TexInstruction* code, uint32_t count) {
  program = code;
  program_end = code + count;
  execute();
}

void TexVM::execute(const TexProgram& code) {
  // One entry per byte is always enough. The decoded code lives only for this call, so code run
  // once per texel is better decoded beforehand and passed to the other overload.
  std::vector<TexInstruction> decoded(code.size);
  execute(decoded.data(), decode_tex_program(code, decoded.data()));
}

void TexVM::execute() {
  ip = program;
  running = 1;
  // A run that op_kill_if_less ends early yields zeros, not the output of the texel before.
  output = splat(0.0f);
  // Starting with true makes the first instruction see the result left by the previous run in
  // REG_R1.
  bool produced = true;
  while (running) {
    // Running off the end is a fault: a program has to finish through op_return or
    // op_kill_if_less.
    if (ip >= program_end) return stop_with_fault();
    const TexInstruction& in = *ip++;
    if (in.op >= TEXOP_COUNT) return stop_with_fault();
    if (produced) {
      // Shifted from oldest to newest, so nothing is overwritten before it is copied. After
      // results 2, 3 and 5 the next instruction sees 5 in REG_R1, 3 in REG_R2 and 2 in REG_R3.
      registers[REG_R3] = registers[REG_R2];
      registers[REG_R2] = registers[REG_R1];
      registers[REG_R1] = result;
    }
    fetch_operands(in);
    if (fault) return;
    produced = in.produces;
    g_texop_handlers[in.op](*this);
  }
}

void TexVM::sample_bilinear(const Bitmap* b, float u, float v) {
  if (!has_texels(b)) {
    result = splat(0.0f);
    return;
  }
  const uint32_t w = b->width, h = b->height;
  // Brings a coordinate between -1 and 0 into range, as op_sample_wrap can pass: -0.25 becomes
  // 0.75.
  if (u < 0) u = u + 1;
  if (v < 0) v = v + 1;
  const float fu = u * static_cast<float>(w);
  const float fv = v * static_cast<float>(h);
  // The mask keeps the index below w for any width, but acts as a wrap only when w is a power of
  // two.
  const uint32_t x0 = static_cast<uint32_t>(float_to_int(fu)) & (w - 1);
  const uint32_t y0 = static_cast<uint32_t>(float_to_int(fv)) & (h - 1);
  const float fx = fu - truncf(fu);
  const float fy = fv - truncf(fv);
  // At the last column or row the neighbour is the texel itself, so no read leaves the image.
  const uint32_t x1 = x0 < w - 1 ? x0 + 1 : x0;
  const uint32_t y1 = y0 < h - 1 ? y0 + 1 : y0;
  // The four weights add up to 1: fx = 0.25 and fy = 0.5 give w00 = 0.375, w10 = 0.125, w11 =
  // 0.125 and w01 = 0.375.
  const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w11 = fx * fy, w01 = (1 - fx) * fy;
  const TexCell t00 = texel_cell(*b, x0, y0), t10 = texel_cell(*b, x1, y0);
  const TexCell t11 = texel_cell(*b, x1, y1), t01 = texel_cell(*b, x0, y1);
  for (int i = 0; i < 4; ++i) {
    result.v[i] = w00 * t00.v[i] + w10 * t10.v[i] + w11 * t11.v[i] + w01 * t01.v[i];
  }
}

// The texel lies at z = 0, so a z in the operand adds to the distance.
void TexVM::op_distance_point(TexVM& vm) {
  const TexCell& a = vm.operands[0];
  const TexCell& uv = vm.registers[REG_UV];
  vm.result = splat(length_zyx(uv.v[0] - a.v[0], uv.v[1] - a.v[1], 0.0f - a.v[2]));
}

void TexVM::op_distance_segment(TexVM& vm) {
  const TexCell& a = vm.operands[0];
  const TexCell& b = vm.operands[1];
  const TexCell& uv = vm.registers[REG_UV];
  const float px = uv.v[0], py = uv.v[1], pz = 0.0f;
  const float dx = b.v[0] - a.v[0], dy = b.v[1] - a.v[1], dz = b.v[2] - a.v[2];
  const float ax = px - a.v[0], ay = py - a.v[1], az = pz - a.v[2];
  // Position of the nearest point along the line, 0 at a and 1 at b. From (0, 0) to (1, 0) the
  // texel (0.25, 0.5) gives t = 0.25 and a distance of 0.5.
  const float t = (az * dz + ay * dy + ax * dx) / (dz * dz + dy * dy + dx * dx);
  float d;
  // When both ends coincide t is 0 / 0, and the negated test sends that NaN here, giving the
  // distance to a.
  if (!(t > 0)) {
    d = length_zyx(ax, ay, az);
  } else if (t >= 1) {
    d = length_zyx(px - b.v[0], py - b.v[1], pz - b.v[2]);
  } else {
    d = length_zyx(px - (a.v[0] + t * dx), py - (a.v[1] + t * dy), pz - (a.v[2] + t * dz));
  }
  vm.result = splat(d);
}

// The generator's state is outside the machine, so values depend on the order in which texels run;
// such programs cannot be shared between threads.
void TexVM::op_random(TexVM& vm) { vm.result = splat(random_range(0.0f, 1.0f)); }

void TexVM::op_tiled_noise(TexVM& vm) {
  const float u = vm.registers[REG_UV].v[0], v = vm.registers[REG_UV].v[1];
  const Noise& n = vm.noise;
  // Blends four copies of the noise shifted by one tile so that opposite edges meet: at u = 0 and
  // at u = 1 the sum reduces to fbm2(0, v) * (1 - v) + fbm2(0, v - 1) * v.
  const float s = n.fbm2(u - 1, v) * (1 - v) * u + n.fbm2(u, v) * (1 - v) * (1 - u) + n.fbm2(u, v - 1) * (1 - u) * v +
                  n.fbm2(u - 1, v - 1) * v * u;
  vm.result = splat(s);
}

void TexVM::op_saturate(TexVM& vm) {
  // NaN fails both tests and becomes 0.
  per_component(vm, [](float a, float) { return a >= 1 ? 1.0f : a > 0 ? a : 0.0f; });
}

void TexVM::op_add(TexVM& vm) {
  per_component(vm, [](float a, float b) { return a + b; });
}

void TexVM::op_sub(TexVM& vm) {
  per_component(vm, [](float a, float b) { return a - b; });
}

void TexVM::op_mul(TexVM& vm) {
  per_component(vm, [](float a, float b) { return a * b; });
}

void TexVM::op_div(TexVM& vm) {
  per_component(vm, [](float a, float b) { return a / b; });
}

void TexVM::op_return(TexVM& vm) {
  vm.output = vm.result;
  vm.running = 0;
}

void TexVM::op_pow(TexVM& vm) {
  per_component(vm, [](float a, float b) { return powf(a, b); });
}

void TexVM::op_kill_if_less(TexVM& vm) {
  // Ends the run without a fault, leaving output at zero. The negated test also stops when either
  // value is NaN.
  if (!(vm.operands[0].v[0] >= vm.operands[1].v[0])) vm.running = 0;
}

void TexVM::op_abs(TexVM& vm) {
  per_component(vm, [](float a, float) { return fabsf(a); });
}

// The settings stay in vm.noise, so one call in a setup program serves op_tiled_noise in all the
// texel runs after it.
void TexVM::op_noise_setup(TexVM& vm) {
  vm.noise.init(static_cast<uint32_t>(float_to_int(vm.operands[3].v[0])));
  vm.noise.persistence = vm.operands[0].v[0];
  vm.noise.frequency = vm.operands[1].v[0];
  vm.noise.octaves = static_cast<uint32_t>(float_to_int(vm.operands[2].v[0]));
}

void TexVM::op_seed(TexVM& vm) { random_seed(static_cast<uint32_t>(float_to_int(vm.operands[0].v[0]))); }

// Packs the first component of each of four operands into one slot, which is how a program builds
// a vector from scalars.
void TexVM::op_push(TexVM& vm) {
  if (vm.sp >= TEXVM_SLOT_COUNT) return vm.stop_with_fault();
  vm.slots[vm.sp++] =
      TexCell{{vm.operands[0].v[0], vm.operands[1].v[0], vm.operands[2].v[0], vm.operands[3].v[0]}};
}

void TexVM::op_loop_begin(TexVM& vm) {
  // ip already points past this instruction, so a jump back enters the body without reloading the
  // counter. There is one loop state, so a second loop_begin replaces the first and loops cannot
  // nest.
  vm.loop_ip = vm.ip;
  vm.loop_counter = float_to_int(vm.operands[0].v[0]);
}

void TexVM::op_loop_end(TexVM& vm) {
  // Tested after the body, so the body runs at least once: a count of 3 runs it three times, a
  // count of 0 or 1 once.
  vm.loop_counter = vm.loop_counter - 1;
  if (vm.loop_counter > 0) {
    // A jump back needs a loop_begin of this program.
    if (!(vm.loop_ip >= vm.program && vm.loop_ip <= vm.program_end)) return vm.stop_with_fault();
    vm.ip = vm.loop_ip;
  }
}

void TexVM::op_pop(TexVM& vm) {
  if (vm.sp == 0 || vm.sp > TEXVM_SLOT_COUNT) return vm.stop_with_fault();
  vm.result = vm.slots[--vm.sp];
}

void TexVM::op_base_reset(TexVM& vm) { vm.base = 0; }

void TexVM::op_min(TexVM& vm) {
  // With NaN on either side the comparison is false, so this yields the first operand, while
  // op_max yields the second.
  per_component(vm, [](float a, float b) { return a >= b ? b : a; });
}

void TexVM::op_max(TexVM& vm) {
  per_component(vm, [](float a, float b) { return a > b ? a : b; });
}

void TexVM::op_base_next(TexVM& vm) {
  // Past the slots every based operand faults; the base itself stops growing there.
  if (vm.base < TEXVM_SLOT_COUNT) vm.base = vm.base + 1;
}

void TexVM::op_step(TexVM& vm) {
  per_component(vm, [](float a, float b) { return a >= b ? 1.0f : 0.0f; });
}

void TexVM::op_sample_point(TexVM& vm) {
  const Bitmap* b = cell_bitmap(vm.operands[0]);
  if (!has_texels(b)) {
    vm.result = splat(0.0f);
    return;
  }
  const TexCell& at = vm.operands[1];
  // Scaled and then masked: at a width of 256, u = 1.25 gives 320 and so column 64, and u = -0.25
  // gives -64 and so column 192. Other coordinates wrap this way only along power-of-two sides.
  const uint32_t x = static_cast<uint32_t>(float_to_int(static_cast<float>(b->width) * at.v[0])) & (b->width - 1);
  const uint32_t y = static_cast<uint32_t>(float_to_int(static_cast<float>(b->height) * at.v[1])) & (b->height - 1);
  vm.result = texel_cell(*b, x, y);
}

void TexVM::op_normalize(TexVM& vm) {
  const TexCell& a = vm.operands[0];
  // Needs an operand of nonzero length, as k is infinite otherwise.
  const float k = 1 / sqrtf(a.v[0] * a.v[0] + a.v[1] * a.v[1] + a.v[2] * a.v[2]);
  vm.result = TexCell{{a.v[0] * k, a.v[1] * k, a.v[2] * k, 1.0f}};
}

void TexVM::op_dot(TexVM& vm) {
  const TexCell& a = vm.operands[0];
  const TexCell& b = vm.operands[1];
  vm.result = splat(a.v[2] * b.v[2] + a.v[1] * b.v[1] + a.v[0] * b.v[0]);
}

void TexVM::op_rotate(TexVM& vm) {
  const TexCell& a = vm.operands[0];
  const TexCell& b = vm.operands[1];
  Matrix4 m;
  m.set_rotation_euler(b.v[0], b.v[1], b.v[2]);
  Vector4 out;
  m.transform_vec4(&out, Vector4(a.v[0], a.v[1], a.v[2], a.v[3]));
  vm.result = TexCell{{out.x, out.y, out.z, out.w}};
}

void TexVM::op_lerp(TexVM& vm) {
  const TexCell& a = vm.operands[0];
  const TexCell& b = vm.operands[1];
  const TexCell& c = vm.operands[2];
  // Each component has its own weight from c: a = 2, b = 6 and c = 0.25 give 3.
  for (int i = 0; i < 4; ++i) vm.result.v[i] = (1 - c.v[i]) * a.v[i] + b.v[i] * c.v[i];
}

// Lets a program read the image as it was while the run overwrites its texels. The handle lands in
// the next free slot, where sampling instructions can name it.
void TexVM::op_push_image_copy(TexVM& vm) {
  if (vm.sp >= TEXVM_SLOT_COUNT) return vm.stop_with_fault();
  const Bitmap* image = cell_bitmap(vm.registers[REG_IMAGE]);
  uint32_t handle = 0;
  if (image) {
    auto* copy = static_cast<Bitmap*>(arena_alloc(sizeof(Bitmap)));
    if (copy) {
      copy->init(image->width, image->height, image->format);
      image->copy_to(*copy);
      handle = ref_register(copy);
    }
  }
  // The slot is pushed even when there is no image or no memory, with handle 0, so slot numbers
  // later in the program stay the same.
  vm.slots[vm.sp++] = word_cell(handle);
}

void TexVM::op_to_spherical(TexVM& vm) {
  const TexCell& a = vm.operands[0];
  const float r = sqrtf(a.v[0] * a.v[0] + a.v[1] * a.v[1] + a.v[2] * a.v[2]);
  vm.result = TexCell{{atan2f(a.v[0], a.v[1]), r, asinf(a.v[2] / r), a.v[3]}};
}

// Expects an angle, a length and an elevation in the first three components and passes the fourth
// through: 0, 2, 0 gives the point (2, 0, 0).
void TexVM::op_from_spherical(TexVM& vm) {
  const TexCell& a = vm.operands[0];
  vm.result = TexCell{{cosf(a.v[0]) * cosf(a.v[2]) * a.v[1], sinf(a.v[0]) * cosf(a.v[2]) * a.v[1],
                       sinf(a.v[2]) * a.v[1], a.v[3]}};
}

void TexVM::op_sample_wrap(TexVM& vm) {
  // fmodf keeps the sign, so 1.25 becomes 0.25 and -1.25 becomes -0.25; sample_bilinear then moves
  // the negative one to 0.75.
  vm.sample_bilinear(cell_bitmap(vm.operands[0]), fmodf(vm.operands[1].v[0], 1.0f), fmodf(vm.operands[1].v[1], 1.0f));
}

void TexVM::op_sample_clamp(TexVM& vm) {
  const float u = vm.operands[1].v[0], v = vm.operands[1].v[1];
  // Coordinates outside 0..1, and NaN, give zero instead of the nearest edge texel.
  if (u >= 0 && u <= 1 && v >= 0 && v <= 1) {
    vm.sample_bilinear(cell_bitmap(vm.operands[0]), u, v);
  } else {
    vm.result = splat(0.0f);
  }
}

// The position is the opcode, so the order must follow TexOp exactly; execute rejects opcodes
// beyond the table before it calls through it.
const TexOpHandler g_texop_handlers[TEXOP_COUNT] = {
    TexVM::op_distance_point, TexVM::op_distance_segment, TexVM::op_random,        TexVM::op_tiled_noise,
    TexVM::op_saturate,       TexVM::op_add,              TexVM::op_sub,           TexVM::op_mul,
    TexVM::op_div,            TexVM::op_return,           TexVM::op_pow,           TexVM::op_kill_if_less,
    TexVM::op_abs,            TexVM::op_noise_setup,      TexVM::op_seed,          TexVM::op_push,
    TexVM::op_loop_begin,     TexVM::op_loop_end,         TexVM::op_pop,           TexVM::op_base_reset,
    TexVM::op_min,            TexVM::op_max,              TexVM::op_base_next,     TexVM::op_step,
    TexVM::op_sample_point,   TexVM::op_normalize,        TexVM::op_dot,           TexVM::op_rotate,
    TexVM::op_lerp,           TexVM::op_push_image_copy,  TexVM::op_to_spherical,  TexVM::op_from_spherical,
    TexVM::op_sample_wrap,    TexVM::op_sample_clamp,
};
