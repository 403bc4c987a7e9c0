// Shader behaviours where the runtime and drivers decide: the address register of vs_1_1,
// the read-port limits the validator enforces, the components texkill tests and the fog a
// vertex shader without oFog leaves. Each drawn through the device and read back.
#include "tests/platform/d3d9/d3d9_test_util.h"
#include "tests/platform/d3d9_shader/shader_test_util.h"

namespace shader_test {
namespace {

using d3d9_test::ColorVertex;
using d3d9_test::TestDevice;

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

std::vector<DWORD> tokens_of(const std::string& text) {
  shader_asm::Result r = shader_asm::assemble(text);
  EXPECT_TRUE(r.ok) << text << ": " << r.error;
  return std::vector<DWORD>(r.tokens.begin(), r.tokens.end());
}

// A device with depth, culling and lighting off, cleared to black, inside a scene.
struct Plain {
  TestDevice d{d3d9_test::DeviceOptions{4, 4}};
  Plain() {
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->BeginScene();
  }
  std::vector<uint32_t> finish() {
    d->EndScene();
    d->SetVertexShader(nullptr);
    d->SetPixelShader(nullptr);
    return d.pixels();
  }
};

// Clip-space positions covering the whole target.
void draw_full(IDirect3DDevice9* d, DWORD color = kRed) {
  const ColorVertex v[4] = {
      {-1, 1, 0.5f, color, 0, 0}, {1, 1, 0.5f, color, 1, 0}, {-1, -1, 0.5f, color, 0, 1}, {1, -1, 0.5f, color, 1, 1}};
  ASSERT_EQ(d->SetFVF(d3d9_test::kColorFvf), D3D_OK);
  ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
}

TEST(VertexShaderAddressRegister, MovTakesTheFloorOfTheValue) {
  // c1 blue, c2 green, c3 red: rounding to nearest would pick the neighbour in every row.
  const struct {
    float value;
    uint32_t expected;
  } cases[] = {{-0.5f, kGreen}, {-1.5f, kBlue}, {-0.75f, kGreen}, {0.25f, kRed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Plain p;
    std::vector<DWORD> t = tokens_of("vs_1_1\ndcl_position v0\nmov oPos, v0\nmov a0.x, c0.x\nmov oD0, c[a0.x + 3]\n");
    IDirect3DVertexShader9* vs = nullptr;
    ASSERT_EQ(p.d->CreateVertexShader(t.data(), &vs), D3D_OK);
    p.d->SetVertexShader(vs);
    const float constants[16] = {c.value, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1};
    p.d->SetVertexShaderConstantF(0, constants, 4);
    draw_full(p.d.get());
    EXPECT_EQ(p.finish(), std::vector<uint32_t>(16, c.expected));
    vs->Release();
  }
}

TEST(ShaderValidation, ReadPortLimitsPerInstruction) {
  const struct {
    const char* text;
    bool ok;
  } vertex[] = {
      // vs_1_1: one constant, one input and three temporaries per instruction.
      {"add r0, c0, c0", true},
      {"add r0, c0, c1", false},
      {"add r0, c[a0.x + 1], c1", false},
      {"add r0, v0, v0", true},
      {"add r0, v0, v1", false},
      {"mad r0, v0, c0, r1", true},
      {"mov r1, c0\nmov r2, c0\nmad r0, r0, r1, r2", true},
  };
  for (const auto& c : vertex) {
    TestDevice d;
    std::string text = std::string("vs_1_1\ndcl_position v0\ndcl_normal v1\nmov a0.x, v0.x\nmov r0, v0\nmov r1, v0\n") +
                       c.text + "\nmov oPos, r0\n";
    std::vector<DWORD> t = tokens_of(text);
    IDirect3DVertexShader9* vs = nullptr;
    EXPECT_EQ(d->CreateVertexShader(t.data(), &vs), c.ok ? D3D_OK : D3DERR_INVALIDCALL) << c.text;
    if (vs) vs->Release();
  }
  const struct {
    const char* text;
    bool ok;
  } pixel[] = {
      // ps_1_x: two constants and two colours; temporaries three in 1.4; texture registers
      // two in 1.1, three in 1.2 and 1.3; a co-issued pair three of a type.
      {"ps_1_1\nmad r0, c0, c1, c1", true},
      {"ps_1_1\nmad r0, c0, c1, c2", false},
      {"ps_1_1\nmad r0, v0, v1, v0", true},
      {"ps_1_1\nmov r1, v0\nmad r0, v0, r1, r0", true},
      {"ps_1_1\ntex t0\ntex t1\ntex t2\nmad r0, t0, t1, t2", false},
      {"ps_1_2\ntex t0\ntex t1\ntex t2\nmad r0, t0, t1, t2", true},
      {"ps_1_4\nmov r1, c0\nmov r2, c1\nmov r3, c2\nmad r0, r1, r2, r3", true},
      {"ps_1_1\nmul r0.rgb, c0, c1\n+mul r0.a, c2, c3", false},
      {"ps_1_1\nmul r0.rgb, c0, c1\n+mul r0.a, c0, c2", true},
  };
  for (const auto& c : pixel) {
    TestDevice d;
    std::vector<DWORD> t = tokens_of(c.text);
    IDirect3DPixelShader9* ps = nullptr;
    EXPECT_EQ(d->CreatePixelShader(t.data(), &ps), c.ok ? D3D_OK : D3DERR_INVALIDCALL) << c.text;
    if (ps) ps->Release();
  }
}

// A quad over one pixel column with four-component coordinates.
struct KillVertex {
  float x, y, z, rhw;
  DWORD color;
  float t[4];
};

TEST(PixelShaderTexkill, Ps1xTestsTheFirstThreeCoordinates) {
  // One pixel column per coordinate set; only a negative x, y or z removes the pixel.
  const float sets[4][4] = {{0.5f, 0.5f, 0.5f, -1}, {-0.25f, 0.5f, 0.5f, 1}, {0.5f, -0.25f, 0.5f, 1}, {0.5f, 0.5f, -0.25f, 1}};
  const uint32_t expected[4] = {kRed, 0xFF000000, 0xFF000000, 0xFF000000};
  for (const char* model : {"ps_1_1", "ps_1_4"}) {
    SCOPED_TRACE(model);
    Plain p;
    IDirect3DPixelShader9* ps = nullptr;
    std::string text = std::string(model) + (std::string(model) == "ps_1_4" ? "\ntexkill t0\nphase\nmov r0, v0\n"
                                                                            : "\ntexkill t0\nmov r0, v0\n");
    std::vector<DWORD> t = tokens_of(text);
    ASSERT_EQ(p.d->CreatePixelShader(t.data(), &ps), D3D_OK);
    p.d->SetPixelShader(ps);
    p.d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE4(0));
    for (int i = 0; i < 4; ++i) {
      const float x0 = float(i) - 0.5f, x1 = float(i) + 0.5f;
      KillVertex q[4];
      const float corners[4][2] = {{x0, -0.5f}, {x1, -0.5f}, {x0, 3.5f}, {x1, 3.5f}};
      for (int k = 0; k < 4; ++k) q[k] = {corners[k][0], corners[k][1], 0.5f, 1, kRed, {sets[i][0], sets[i][1], sets[i][2], sets[i][3]}};
      ASSERT_EQ(p.d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof q[0]), D3D_OK);
    }
    std::vector<uint32_t> got = p.finish();
    for (int x = 0; x < 4; ++x) EXPECT_EQ(got[size_t(x)], expected[x]) << "column " << x;
    ps->Release();
  }
}

TEST(VertexShaderFog, UnwrittenOFogIsFullyFogged) {
  // Vertex fog in effect (no table mode): the factor comes from oFog, 0 when the shader
  // writes none, so the fog colour replaces the picture.
  const struct {
    const char* body;
    uint32_t expected;
  } cases[] = {{"", kBlue}, {"mov oFog, c0.x\n", kRed}, {"mov oFog, c0.y\n", kBlue}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    Plain p;
    p.d->SetRenderState(D3DRS_FOGENABLE, TRUE);
    p.d->SetRenderState(D3DRS_FOGCOLOR, kBlue);
    p.d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    std::vector<DWORD> t =
        tokens_of(std::string("vs_1_1\ndcl_position v0\ndcl_color v1\nmov oPos, v0\nmov oD0, v1\n") + c.body);
    IDirect3DVertexShader9* vs = nullptr;
    ASSERT_EQ(p.d->CreateVertexShader(t.data(), &vs), D3D_OK);
    p.d->SetVertexShader(vs);
    const float constants[4] = {1, 0, 0, 0};
    p.d->SetVertexShaderConstantF(0, constants, 1);
    draw_full(p.d.get());
    EXPECT_EQ(p.finish(), std::vector<uint32_t>(16, c.expected));
    vs->Release();
  }
}

}  // namespace
}  // namespace shader_test
