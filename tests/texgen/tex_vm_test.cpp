// The interpreter: each opcode on chosen operands against single-precision results worked
// out by hand (or by one correctly rounded double operation), the operand modes, the
// result history, loops, early stops and the limits it keeps.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "../math/reference.h"
#include "services/memory_handler.h"
#include "math/random.h"
#include "pack/ref.h"
#include "texgen/bitmap.h"
#include "texgen/tex_vm.h"

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr uint8_t S = OPERAND_SLOT, B = OPERAND_BASED_SLOT, F = OPERAND_FLAG;

struct Code {
  std::vector<uint8_t> bytes;
  Code(std::initializer_list<int> b) {
    for (int v : b) bytes.push_back(static_cast<uint8_t>(v));
  }
  TexProgram program() const { return TexProgram{bytes.data(), static_cast<uint32_t>(bytes.size())}; }
};

TexCell cell(float x, float y, float z, float w) { return TexCell{{x, y, z, w}}; }

void expect_cell(const TexCell& got, const TexCell& want) {
  for (int i = 0; i < 4; ++i) {
    if (std::isnan(want.v[i])) {
      EXPECT_TRUE(std::isnan(got.v[i])) << "component " << i;
    } else {
      EXPECT_EQ(ref::bits(got.v[i]), ref::bits(want.v[i])) << "component " << i << ": " << got.v[i] << " vs " << want.v[i];
    }
  }
}

// A VM with constants set, slots 0 and 1 holding A and B, and (u, v) at the texel.
struct Vm {
  TexVM vm;
  Vm(TexCell a = {}, TexCell b = {}, TexCell c = {}, float u = 0, float v = 0) {
    vm.load_parameters(nullptr, 0, nullptr);
    vm.slots[0] = a;
    vm.slots[1] = b;
    vm.slots[2] = c;
    vm.sp = 3;
    vm.registers[REG_UV] = cell(u, v, 0, 0);
    vm.registers[REG_U] = splat(u);
    vm.registers[REG_V] = splat(v);
  }
  TexCell run(const Code& code) {
    vm.execute(code.program());
    return vm.result;
  }
};

struct OpCase {
  const char* name;
  Code code;  // reads slots p0, p1, p2 and ends with return
  TexCell a, b, c;
  TexCell want;
};

}  // namespace

TEST(TexVmOps, ArithmeticAndComparisonsPerComponent) {
  const float third = ref::f(1.0 / 3.0);
  const std::vector<OpCase> cases = {
      {"add", {5, S, 0, S, 1, 9}, cell(1.5f, -2, 0.25f, 3), cell(0.5f, 2, 0.25f, -1), {}, cell(2, 0, 0.5f, 2)},
      {"sub", {6, S, 0, S, 1, 9}, cell(1.5f, -2, 0.25f, 3), cell(0.5f, 2, 0.5f, -1), {}, cell(1, -4, -0.25f, 4)},
      {"mul", {7, S, 0, S, 1, 9}, cell(1.5f, -2, 0.1f, 0), cell(2, 3, 3, -1), {}, cell(3, -6, ref::f(double(0.1f) * 3), -0.0f)},
      {"div unguarded", {8, S, 0, S, 1, 9}, cell(1, -1, 0, 6), cell(3, 0, 0, 4), {}, cell(third, -INFINITY, NaN, 1.5f)},
      {"pow", {10, S, 0, S, 1, 9}, cell(0.25f, 2, 1, 0), cell(0.5f, 3, 7.5f, 2), {}, cell(0.5f, 8, 1, 0)},
      {"abs", {12, S, 0, 9}, cell(-1.5f, 2, -0.0f, -3), {}, {}, cell(1.5f, 2, 0, 3)},
      {"saturate", {4, S, 0, 9}, cell(0.5f, 1.5f, -0.25f, NaN), {}, {}, cell(0.5f, 1, 0, 0)},
      {"min", {20, S, 0, S, 1, 9}, cell(1, 2, NaN, 5), cell(2, 1, 0, NaN), {}, cell(1, 1, NaN, 5)},
      {"max", {21, S, 0, S, 1, 9}, cell(1, 2, NaN, 5), cell(2, 1, 0, NaN), {}, cell(2, 2, 0, NaN)},
      {"step", {23, S, 0, S, 1, 9}, cell(1, 2, 2, NaN), cell(2, 1, 2, 0), {}, cell(0, 1, 1, 0)},
      {"lerp", {28, S, 0, S, 1, S, 2, 9}, cell(1, 2, 4, 8), cell(3, 6, 0, 8), cell(0.5f, 0.25f, 1, 0),
       cell(2, 3, 0, 8)},
      {"dot of three", {26, S, 0, S, 1, 9}, cell(1, 2, 3, 100), cell(4, 5, 6, 100), {}, splat(32)},
      {"normalize", {25, S, 0, 9}, cell(3, 0, 4, 9), {}, {}, cell(ref::f(3 * double(ref::f(1 / 5.0))), 0,
                                                                ref::f(4 * double(ref::f(1 / 5.0))), 1)},
      {"to_spherical", {30, S, 0, 9}, cell(0, 2, 0, 7), {}, {}, cell(0, 2, 0, 7)},
      {"from_spherical", {31, S, 0, 9}, cell(0, 2, 0, 7), {}, {}, cell(2, 0, 0, 7)},
      {"rotate by nothing", {27, S, 0, S, 1, 9}, cell(1, 2, 3, 4), cell(0, 0, 0, 0), {}, cell(1, 2, 3, 4)},
  };
  for (const OpCase& c : cases) {
    SCOPED_TRACE(c.name);
    Vm vm(c.a, c.b, c.c);
    expect_cell(vm.run(c.code), c.want);
    EXPECT_EQ(vm.vm.fault, 0);
  }
}

TEST(TexVmOps, RotateTurnsAboutTheAxesInOrder) {
  Vm vm(cell(1, 0, 0, 1), cell(0, 0, 1.57079637f, 0));
  const TexCell r = vm.run({27, S, 0, S, 1, 9});
  EXPECT_NEAR(r.v[0], 0, 1e-6f);
  EXPECT_NEAR(r.v[1], 1, 1e-6f);
  EXPECT_EQ(r.v[2], 0);
  EXPECT_EQ(r.v[3], 1);
}

TEST(TexVmOps, DistancesFromTheTexel) {
  struct Case {
    const char* name;
    TexCell a, b;
    float u, v, want;
  };
  const std::vector<Case> cases = {
      {"to a point", cell(0.75f, 0.5f, 0, 0), {}, 0.25f, 0.5f, 0.5f},
      {"segment: before the start", cell(0.5f, 0.5f, 0, 0), cell(0.75f, 0.5f, 0, 0), 0.25f, 0.5f, 0.25f},
      {"segment: past the end", cell(0.5f, 0.5f, 0, 0), cell(0.75f, 0.5f, 0, 0), 1.0f, 0.5f, 0.25f},
      {"segment: beside the middle", cell(0, 0, 0, 0), cell(1, 0, 0, 0), 0.5f, 0.25f, 0.25f},
      {"segment of one point", cell(0.5f, 0.5f, 0, 0), cell(0.5f, 0.5f, 0, 0), 0.5f, 0.75f, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vm vm(c.a, c.b, {}, c.u, c.v);
    const std::string name = c.name;
    const TexCell r = name == "to a point" ? vm.run({0, S, 0, 9}) : vm.run({1, S, 0, S, 1, 9});
    expect_cell(r, splat(c.want));
  }
  // The squares are summed z, y, x: a z offset counts like any other.
  Vm vm(cell(0, 0, 0.75f, 0), {}, {}, 0.25f, 0);
  EXPECT_EQ(vm.run({0, S, 0, 9}).v[0], ref::f(std::sqrt(double(0.625f))));
}

TEST(TexVmOps, OperandModes) {
  Vm vm(cell(1, 2, 3, 4), cell(10, 20, 30, 40), word_cell(0x12));
  // A flag is 1 when the low byte of the slot's stored bits meets the mask.
  expect_cell(vm.run({5, F, 2, 0x02, 3, 9}), splat(1));
  expect_cell(vm.run({5, F, 2, 0x01, 3, 9}), splat(0));
  expect_cell(vm.run({5, F, 2, 0x10, 6, 9}), splat(1.25f));
  // Based slots count from the base; registers by number.
  expect_cell(vm.run({19, 22, 5, B, 0, 3, 9}), cell(10, 20, 30, 40));
  expect_cell(vm.run({5, 22, 6, 9}), splat(ref::f(3.14159274 + 0.25)));
}

TEST(TexVmOps, TheHistoryShiftsBeforeEachOpcodeAfterAProducingOne) {
  Vm vm(splat(1), splat(2), splat(4));
  // Three results, a push that produces nothing, then r1, r2 and r3 summed into slots.
  const Code code = {5, S, 0, 3, 5, S, 1, 3, 5, S, 2, 3, 15, 2, 10, 11, 3, 9};
  vm.run(code);
  expect_cell(vm.vm.slots[3], cell(4, 2, 1, 0));
  // The first opcode of the next run sees the last result of this one in r1.
  vm.run({5, 2, 3, 9});
  expect_cell(vm.vm.result, splat(4));
}

TEST(TexVmOps, LoopsRunAtLeastOnce) {
  for (float count : {-2.0f, 0.0f, 1.0f, 3.0f}) {
    SCOPED_TRACE(count);
    Vm vm(splat(count));
    vm.run({16, S, 0, 15, 4, 4, 4, 4, 17, 9});
    EXPECT_EQ(vm.vm.sp, 3u + std::max(1u, static_cast<uint32_t>(count > 0 ? count : 0)));
  }
}

TEST(TexVmOps, KillIfLessStopsWithOutputZero) {
  Vm vm(splat(0.5f), splat(0.75f));
  vm.run({5, 4, 4, 11, S, 0, S, 1, 9});
  expect_cell(vm.vm.output, splat(0));
  vm.run({5, 4, 4, 11, S, 1, S, 0, 9});
  expect_cell(vm.vm.output, splat(2));
}

TEST(TexVmOps, SeedRandomAndNoiseUseTheSharedGenerator) {
  Vm vm(splat(7.9f));
  vm.run({14, S, 0, 2, 9});
  ref::Lcg lcg(7);
  EXPECT_EQ(vm.vm.result.v[0], ref::f(lcg.next() * ref::INV_32767));
  // noise_setup(persistence, frequency, octaves, seed) then the tiled sum at (u, v).
  Vm noise(cell(2, 0, 0, 0), cell(2, 0, 0, 0), splat(3.7f), 0.25f, 0.75f);
  noise.vm.slots[3] = splat(5);
  noise.run({13, S, 0, S, 1, S, 2, S, 3, 3, 9});
  Noise n;
  n.init(5);
  n.persistence = 2;
  n.frequency = 2;
  n.octaves = 3;
  EXPECT_EQ(noise.vm.noise.octaves, 3u);
  const float u = 0.25f, v = 0.75f;
  const float want = n.fbm2(u - 1, v) * (1 - v) * u + n.fbm2(u, v) * (1 - v) * (1 - u) +
                     n.fbm2(u, v - 1) * (1 - u) * v + n.fbm2(u - 1, v - 1) * v * u;
  EXPECT_EQ(noise.vm.result.v[0], want);
}

class TexVmImages : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_arena_base) {
      ASSERT_TRUE(g_memory_handler.init());
    }
  }
  // A one-channel image whose texel (x, y) is x + 100 y.
  Bitmap numbered(uint32_t w, uint32_t h) {
    Bitmap b;
    b.init(w, h, BITMAP_GREY);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) b.pixels[y * w + x] = static_cast<float>(x + 100 * y);
    return b;
  }
};

TEST_F(TexVmImages, PointSamplesMaskTheirCoordinates) {
  Bitmap wide = numbered(256, 2);
  const TexCell image = word_cell(ref_register(&wide));
  struct Case {
    float u, v, want;
  };
  for (const Case& c : {Case{-0.25f, 0, 192}, Case{-0.001f, 0, 0}, Case{0.5f, 0.5f, 128 + 100}, Case{1.0f, 1.0f, 0}}) {
    SCOPED_TRACE(c.u);
    Vm vm(image, cell(c.u, c.v, 0, 0));
    expect_cell(vm.run({24, S, 0, S, 1, 9}), splat(c.want));
  }
  // Four channels come back as they are.
  Bitmap rgba;
  rgba.init(2, 2, BITMAP_RGBA);
  for (int i = 0; i < 16; ++i) rgba.pixels[i] = static_cast<float>(i);
  Vm vm(word_cell(ref_register(&rgba)), cell(0.5f, 0.5f, 0, 0));
  expect_cell(vm.run({24, S, 0, S, 1, 9}), cell(12, 13, 14, 15));
  // A handle that names no image samples zero.
  Vm none(word_cell(0), cell(0.5f, 0.5f, 0, 0));
  expect_cell(none.run({24, S, 0, S, 1, 9}), splat(0));
}

TEST_F(TexVmImages, BilinearSamplesWrapOnceAndClampTheirNeighbours) {
  Bitmap two = numbered(2, 2);
  const TexCell image = word_cell(ref_register(&two));
  struct Case {
    const char* name;
    float u, v, want;
  };
  const std::vector<Case> cases = {
      {"on column 1", 0.5f, 0, 1},
      {"at 1: column 0", 1.0f, 0, 0},
      {"at -0.25: as at 0.75", -0.25f, 0, 1},
      {"inside the last column: with itself", 0.75f, 0.75f, 101},
      {"between columns and rows", 0.25f, 0.25f, 50.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TexVM vm;
    vm.sample_bilinear(&two, c.u, c.v);
    expect_cell(vm.result, splat(c.want));
  }
  // The wrapped sample takes fmod first (-0.75 then wraps to 0.25); the clamped one
  // samples on 0 and 1 and gives 0 outside.
  Vm wrap(image, cell(1.5f, -0.75f, 0, 0));
  expect_cell(wrap.run({32, S, 0, S, 1, 9}), splat(51));
  for (float u : {0.0f, 1.0f}) {
    Vm on(image, cell(u, 0, 0, 0));
    expect_cell(on.run({33, S, 0, S, 1, 9}), splat(0));
  }
  for (const TexCell& at : {cell(-0.01f, 0.5f, 0, 0), cell(0.5f, 1.01f, 0, 0), cell(NaN, 0, 0, 0)}) {
    Vm out(image, at);
    out.vm.result = splat(9);
    expect_cell(out.run({33, S, 0, S, 1, 9}), splat(0));
  }
}

TEST_F(TexVmImages, ImageCopiesAreTakenOnce) {
  Bitmap image = numbered(4, 4);
  TexVM vm;
  vm.load_parameters(nullptr, 0, nullptr);
  vm.registers[REG_IMAGE] = word_cell(ref_register(&image));
  void* mark = arena_mark();
  vm.execute(Code{29, 9}.program());
  ASSERT_EQ(vm.sp, 1u);
  const Bitmap* copy = cell_bitmap(vm.slots[0]);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->pixels, image.pixels);
  image.pixels[5] = -1;
  EXPECT_EQ(copy->pixels[5], 101);
  arena_release_to(mark);
}

// Programs that leave the interpreter's limits stop with a fault instead of reading or
// writing outside its tables.
TEST(TexVmLimits, FaultsStopTheRun) {
  struct Case {
    const char* name;
    Code code;
  };
  const std::vector<Case> cases = {
      {"opcode past the table", {34, 9}},
      {"register past the table", {5, 32, 3, 9}},
      {"slot past the table", {5, S, 129, 3, 9}},
      {"based slot past the table", {19, 5, B, 200, 3, 9}},
      {"flag of a slot past the table", {5, F, 130, 1, 3, 9}},
      {"pop below the stack", {18, 18, 18, 18, 9}},
      {"no return", {5, 3, 3}},
      {"operand cut off", {5, S}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vm vm;
    vm.run(c.code);
    EXPECT_EQ(vm.vm.fault, 1);
    EXPECT_EQ(vm.vm.running, 0);
  }
  // 126 pushes fill the slots behind the three parameters; the next one faults.
  Vm full;
  std::vector<int> pushes;
  Code code{};
  for (int i = 0; i < 127; ++i) code.bytes.insert(code.bytes.end(), {15, 3, 3, 3, 3});
  code.bytes.push_back(9);
  full.run(code);
  EXPECT_EQ(full.vm.fault, 1);
  EXPECT_EQ(full.vm.sp, TEXVM_SLOT_COUNT);
}

TEST(TexVmParameters, KindsTurnFieldsIntoSlots) {
  uint8_t block[40] = {};
  auto put = [&](size_t at, uint32_t word) { std::memcpy(block + at, &word, 4); };
  put(0, std::bit_cast<uint32_t>(0.75f));
  put(4, 0x80FF4000);
  put(8, static_cast<uint32_t>(-3));
  put(12, 0x00000011);  // a handle stays its bits
  const float xyz[3] = {1, 2, 3};
  std::memcpy(block + 16, xyz, 12);
  put(28, 0x7FC00001);  // flags whose bits read as a NaN pattern
  const uint8_t kinds[] = {PARAM_RAW, PARAM_COLOUR, PARAM_INT, PARAM_POINTER, PARAM_VECTOR3, PARAM_FLAGS, 9};
  TexVM vm;
  vm.slots[6] = splat(5);
  vm.load_parameters(block, 7, kinds);
  expect_cell(vm.slots[0], splat(0.75f));
  expect_cell(vm.slots[1], cell(1, ref::f(64 * ref::INV_255), 0, ref::f(128 * ref::INV_255)));
  expect_cell(vm.slots[2], splat(-3));
  EXPECT_EQ(cell_word(vm.slots[3]), 0x11u);
  expect_cell(vm.slots[4], cell(1, 2, 3, 1));
  for (float f : vm.slots[5].v) EXPECT_EQ(std::bit_cast<uint32_t>(f), 0x7FC00001u);
  expect_cell(vm.slots[6], splat(5));  // an unknown kind leaves its slot
  EXPECT_EQ(vm.sp, 7u);
  expect_cell(vm.registers[REG_QUARTER], splat(0.25f));
  expect_cell(vm.registers[REG_PI], splat(3.14159274f));
}
