/*
 * Checks which shader registers a material writes for its constants, and with which values. A test
 * sets up the context, uploads one automatic constant by its code to register 20, and reads the
 * registers back from the device. Registers 20 to 27 are first filled with a marker, so both a
 * missing write and a write that goes too far are seen. The last tests cover the order of literals
 * and automatics, the split between vertex and pixel registers, and the number of registers for
 * each code.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "render/light.h"
#include "render/material.h"
#include "render/render_context.h"
#include "render/shader_constants.h"
#include "render_test_support.h"

namespace {

using render_test::DeviceTest;
using Reg = std::array<float, 4>;

// Fills a matrix with small whole numbers, so products of them stay exact in float and can be
// compared with ==. The matrix is not symmetric: with base 1, m[0][1] is 2 and m[1][0] is 3, so a
// forgotten transpose fails.
Matrix4 numbered(float base) {
  Matrix4 m;
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = base + static_cast<float>(i * i % 7);
  return m;
}

class ShaderConstants : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ctx_.reset();
    // Scale 2 and a translation: an inverse without rounding.
    ctx_.world.set_identity();
    // Halving is exact in binary, so points taken back through the inverse world matrix come out
    // as whole numbers.
    for (int i = 0; i < 3; ++i) ctx_.world.m[i][i] = 2;
    ctx_.world.m[3][0] = 1;
    ctx_.world.m[3][1] = 2;
    ctx_.world.m[3][2] = 3;
    ctx_.view = numbered(1);
    ctx_.projection = numbered(3);
    main_.init(Vector3(5, 6, 7), 0xFF000000, 0, 10);
    main_.direction = Vector3(0, 0, 1);
    main_.colour = Vector4(0.5f, 0.25f, 1, 1);
    ctx_.main_light = &main_;
  }
  // Uploads one automatic constant at register 20 of a kind, after filling 20..27 with a marker.
  void upload(uint32_t code, bool pixel = false) {
    // Registers that still hold -7 four times count as not written, so no test may expect this
    // value from an upload.
    const Reg marker{-7, -7, -7, -7};
    for (UINT r = 20; r < 28; ++r) set(r, marker, pixel);
    // A new material for each call, so that the one automatic constant is the whole upload.
    Material m;
    (pixel ? m.pixel_auto : m.vertex_auto)[0] = {20, code};
    (pixel ? m.pixel_auto_count : m.vertex_auto_count) = 1;
    m.upload_shader_constants(&ctx_, pixel);
  }
  void set(UINT r, const Reg& v, bool pixel = false) {
    if (pixel) {
      // The last argument counts registers of four floats, not floats.
      g_device->SetPixelShaderConstantF(r, v.data(), 1);
    } else {
      g_device->SetVertexShaderConstantF(r, v.data(), 1);
    }
  }
  Reg reg(UINT r, bool pixel = false) {
    Reg v{};
    if (pixel) {
      g_device->GetPixelShaderConstantF(r, v.data(), 1);
    } else {
      g_device->GetVertexShaderConstantF(r, v.data(), 1);
    }
    return v;
  }
  // Register 20 + i holds column i of m.
  void expect_transposed(const Matrix4& m, const char* what) {
    for (UINT i = 0; i < 4; ++i) {
      // The matrices work on row vectors, with the translation in row 3. Sent by columns, each
      // register yields one output component as a dot product with the position.
      EXPECT_EQ(reg(20 + i), (Reg{m.m[0][i], m.m[1][i], m.m[2][i], m.m[3][i]})) << what << " register " << i;
    }
    // Register 24 is the first one after the matrix and must keep its marker.
    EXPECT_EQ(reg(24), (Reg{-7, -7, -7, -7})) << what << ": four registers only";
  }
  void expect_untouched(const char* what) { EXPECT_EQ(reg(20), (Reg{-7, -7, -7, -7})) << what; }
  // Returns a x b, so the transform on the left is applied first: world, then view, then
  // projection.
  Matrix4 product(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    a.multiply(&r, b);
    return r;
  }

  RenderContext ctx_;
  Light main_{};
};

TEST_F(ShaderConstants, MatrixCodesAreSentTransposed) {
  Matrix4 wv = product(ctx_.world, ctx_.view);
  Matrix4 inverse_view = ctx_.view;
  // Inverted by the same method the renderer's matrices have, so the exact comparison is not upset
  // by rounding.
  inverse_view.invert();
  struct Case {
    uint32_t code;
    Matrix4 m;
    const char* what;
  } cases[] = {
      {0, wv, "WV"},
      {1, ctx_.projection, "P"},
      {2, product(wv, ctx_.projection), "WVP"},
      {5, product(ctx_.world, main_.projector_matrix()), "W x projector"},
      {12, ctx_.world, "W"},
      {16, product(ctx_.view, ctx_.projection), "VP"},
      {17, ctx_.view, "V"},
      {40, inverse_view, "inverse V"},
  };
  for (const Case& c : cases) {
    upload(c.code);
    expect_transposed(c.m, c.what);
  }
}

TEST_F(ShaderConstants, VectorCodes) {
  Light slot{};
  slot.init(Vector3(9, 4, 1), 0, 0, 2);
  slot.direction = Vector3(-1, 0, 0);
  ctx_.light_slots[2] = &slot;
  ctx_.eye_position = Vector3(3, 4, 5);
  ctx_.scene_value = 0.5f;
  ctx_.object_colour = Vector4(0.1f, 0.2f, 0.3f, 0.4f);
  ctx_.texture_coordinates = Vector4(2, 3, 0.5f, 0.25f);
  ctx_.colour_constant = Vector4(4, 3, 2, 1);
  ctx_.shader_vectors[0] = Vector4(1, 2, 3, 4);
  ctx_.shader_vectors[7] = Vector4(5, 6, 7, 8);
  struct Case {
    uint32_t code;
    Reg value;
  } cases[] = {
      {7, {5, 6, 7, 0}},  // position and direction x
      {10, {0.5f, 0, 0, 0}},
      {11, {1, 1, 1, 1}},  // (eye - translation) / 2, a point
      {13, {0.5f, 0.25f, 1, 1}},
      {14, {0.1f, 0.2f, 0.3f, 0.4f}},
      {26, {2, 3, 0.5f, 0.25f}},
      {27, {4, 3, 2, 1}},
      {30, {9, 4, 1, -1}},
      {35, {4, 1, -1, 1}},
      {36, {2, 2, 2, 1}},
      {41, {1, 2, 3, 4}},
      {48, {5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    upload(c.code);
    EXPECT_EQ(reg(20), c.value) << "code " << c.code;
    EXPECT_EQ(reg(21), (Reg{-7, -7, -7, -7})) << "code " << c.code << ": one register";
  }
}

TEST_F(ShaderConstants, LightRangesOfTheSlots) {
  Light a{}, b{};
  a.range = 4;
  b.range = 2;
  ctx_.light_slots[1] = &b;
  upload(9);
  // Each slot gives 1 / range squared: range 2 in slot 1 gives 0.25, and an empty slot gives
  // 0.0001. The fourth value is half of the first, so it changes from 0.00005 to 1/32 once slot 0
  // has its range of 4.
  EXPECT_EQ(reg(20), (Reg{0.0001f, 0.25f, 0.0001f, 0.00005f}));
  ctx_.light_slots[0] = &a;
  upload(9);
  EXPECT_EQ(reg(20), (Reg{1.0f / 16, 0.25f, 0.0001f, 1.0f / 32}));
}

TEST_F(ShaderConstants, FixedPerspectiveOfCode37) {
  // With world and view as identity, the registers show the perspective matrix alone.
  ctx_.world.set_identity();
  ctx_.view.set_identity();
  upload(37);
  // Q: m00 = m11 = 1 / tan(0.5), m22 = 50 / 30, m23 = 1, m32 = -20 x m22.
  EXPECT_EQ(reg(20), (Reg{1.8304877f, 0, 0, 0}));
  EXPECT_EQ(reg(21), (Reg{0, 1.8304877f, 0, 0}));
  // Column 2 with its offset last: depth 20 maps to 20 x 5/3 - 33.33 = 0, and depth 50 to 50,
  // which is 1 after the division by w.
  EXPECT_EQ(reg(22), (Reg{0, 0, 1.6666666f, -33.333332f}));
  EXPECT_EQ(reg(23), (Reg{0, 0, 1, 0}));
}

TEST_F(ShaderConstants, AmbientColoursTakeSixRegisters) {
  upload(38);
  for (UINT r = 20; r < 26; ++r) EXPECT_EQ(reg(r), (Reg{0, 0, 0, 0})) << r;
  EXPECT_EQ(reg(26), (Reg{-7, -7, -7, -7}));
  // The sixth colour belongs in register 20 + 5 = 25, which proves the order as well as the count.
  ctx_.ambient_colours[5] = Vector4(1, 2, 3, 4);
  upload(38);
  EXPECT_EQ(reg(25), (Reg{1, 2, 3, 4}));
}

TEST_F(ShaderConstants, CodesWithoutDataOrWithoutTheirLightUploadNothing) {
  // The light slots are empty here, so codes that need a slot light fall under the same rule as
  // codes without data: the old register contents stay.
  for (uint32_t code : {3u, 4u, 6u, 8u, 15u, 18u, 25u, 31u, 32u, 39u, 49u, 60u, 28u, 29u, 33u, 34u}) {
    upload(code);
    expect_untouched("code without data or light");
  }
  ctx_.main_light = nullptr;
  for (uint32_t code : {5u, 7u, 13u, 36u}) {
    upload(code);
    expect_untouched("main-light code without a main light");
  }
}

// With an identity world the eye needs no change and W x V is V, so codes 0 and 17 must send the
// same four registers.
TEST_F(ShaderConstants, IdentityWorldSendsTheEyeItselfAndWVEqualsV) {
  ctx_.world.set_identity();
  ctx_.eye_position = Vector3(3, -4, 5);
  upload(11);
  EXPECT_EQ(reg(20), (Reg{3, -4, 5, 1}));
  upload(0);
  Reg wv[4];
  for (UINT i = 0; i < 4; ++i) wv[i] = reg(20 + i);
  upload(17);
  for (UINT i = 0; i < 4; ++i) EXPECT_EQ(reg(20 + i), wv[i]) << i;
}

TEST_F(ShaderConstants, LiteralsFirstThenAutomaticsEachByKind) {
  Material m;
  m.vertex_literal[0] = {5, {1, 2, 3, 4}};
  m.vertex_literal[1] = {6, {5, 6, 7, 8}};
  m.vertex_literal_count = 2;
  m.vertex_auto[0] = {5, 10};  // the same register as the first literal
  m.vertex_auto_count = 1;
  m.pixel_literal[0] = {1, {9, 9, 9, 9}};
  m.pixel_literal_count = 1;
  m.pixel_auto[0] = {2, 27};
  m.pixel_auto_count = 1;
  ctx_.scene_value = 3;
  m.upload_shader_constants(&ctx_, false);
  // The literal (1, 2, 3, 4) went in first and code 10 then replaced it with the scene value; in
  // the other order the literal would remain.
  EXPECT_EQ(reg(5), (Reg{3, 0, 0, 0}));
  EXPECT_EQ(reg(6), (Reg{5, 6, 7, 8}));
  EXPECT_EQ(reg(1, true), (Reg{0, 0, 0, 0})) << "the vertex kind leaves the pixel registers";
  EXPECT_EQ(reg(1), (Reg{0, 0, 0, 0}));
  m.upload_shader_constants(&ctx_, true);
  EXPECT_EQ(reg(1, true), (Reg{9, 9, 9, 9}));
  EXPECT_EQ(reg(2, true), (Reg{1, 1, 1, 1}));
}

TEST_F(ShaderConstants, RegisterCountsOfTheCodes) {
  // With every light present, each code writes exactly the registers that loading checks.
  Light slots[3]{};
  // Fills the slots so that a code cannot come out as 0 just because its light is absent.
  for (uint32_t k = 0; k < 3; ++k) ctx_.light_slots[k] = &slots[k];
  for (uint32_t code = 0; code < 64; ++code) {
    upload(code);
    uint32_t written = 0;
    // The comparison adds 1 for each register that lost its marker. Eight registers are watched,
    // more than the six of the ambient colours.
    for (UINT r = 20; r < 28; ++r) written += reg(r) != Reg{-7, -7, -7, -7};
    EXPECT_EQ(written, auto_constant_registers(code)) << "code " << code;
  }
}

}  // namespace
