// Per-pixel operations by table on one-pixel targets: blending, depth, stencil and alpha
// tests, the texture-stage combiner, fog and lighting without lights.
#include <cmath>
#include <tuple>

#include "d3d9_test_util.h"

using namespace d3d9_test;

namespace {

// Checks the fixed-function pixel pipeline by drawing flat quads on 4 x 4 targets and comparing
// what is read back with expected values. Most tests walk a table and make a new device for each
// case, so render states start from their defaults. A case usually calls diffuse_only, sets the
// states under test, clears, draws with draw_quad and then reads index 5, which is column 1 of row
// 1. The order matters: diffuse_only writes lighting, culling and stage 0, so a case must override
// those after calling it. Expected colours are either constants or floats turned into bytes by
// byte_of.
struct LitVertex {
  // Positions are already in screen space, so x and y are pixels and no transform applies. With
  // rhw at 1, attributes interpolate linearly across the quad.
  float x, y, z, rhw;
  DWORD diffuse, specular;
};
// Must describe LitVertex exactly: Direct3D reads position, rhw, diffuse and specular in this
// fixed order, 24 bytes per vertex.
constexpr DWORD kLitFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;

// A quad over the whole (small) target at depth z.
void draw_quad(IDirect3DDevice9* d, DWORD diffuse, float z = 0.5f, DWORD specular = 0, bool counter_clockwise = false,
               float size = 4) {
  // Direct3D 9 puts pixel centres on whole coordinates, so the edges lie half a pixel outside.
  // Size 4 spans -0.5 to 3.5 and covers pixels 0 to 3 exactly; without the shift, edges would run
  // through pixel centres.
  LitVertex v[4] = {{-0.5f, -0.5f, z, 1, diffuse, specular},
                    {size - 0.5f, -0.5f, z, 1, diffuse, specular},
                    {-0.5f, size - 0.5f, z, 1, diffuse, specular},
                    {size - 0.5f, size - 0.5f, z, 1, diffuse, specular}};
  // The strip starts top left, top right, bottom left, which is clockwise on screen. Swapping the
  // middle two vertices reverses both triangles and still covers the same pixels.
  if (counter_clockwise) std::swap(v[1], v[2]);
  d->SetFVF(kLitFvf);
  d->BeginScene();
  // ASSERT_EQ leaves the function on failure, so this helper has to return void.
  ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex)), D3D_OK);
  d->EndScene();
}

// Makes the output equal to the vertex colour: no lighting, and stage 0 selects diffuse for colour
// and alpha. Stage 1 is disabled by default, so nothing follows. Culling is off so that
// counter-clockwise quads are drawn too.
void diffuse_only(IDirect3DDevice9* d) {
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
}

// An X8 target reads back alpha 0xFF whatever is written, so tests that check the resulting alpha
// need this format.
DeviceOptions argb_target() {
  DeviceOptions o{4, 4};
  o.format = D3DFMT_A8R8G8B8;
  return o;
}

// Clamps to 0..1 and then rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1.3 gives
// 255. Expected values may therefore leave the range, as sums and differences do.
uint32_t byte_of(float v) { return uint32_t(std::min(1.0f, std::max(0.0f, v)) * 255.0f + 0.5f); }

}  // namespace

// Runs each factor twice, once on the source with the destination factor at zero and once the
// other way round. The other term drops out, so the result is just one colour times the factor
// under test.
TEST(Blending, EveryFactorAsSourceAndDestination) {
  const DWORD src = 0x60408FC0, dst = 0xA02090F0, factor = 0x993366CC;
  // Splits 0xAARRGGBB into r, g, b, a, the channel order used by the table.
  auto unpack = [](DWORD c, float out[4]) {
    out[0] = float((c >> 16) & 0xFF) / 255, out[1] = float((c >> 8) & 0xFF) / 255, out[2] = float(c & 0xFF) / 255,
    out[3] = float(c >> 24) / 255;
  };
  float s[4], d[4], f[4];
  unpack(src, s), unpack(dst, d), unpack(factor, f);
  // Expected factor per channel (r, g, b, a) for each blend value.
  struct Case {
    DWORD blend;
    float value[4];
  };
  // For SRCALPHASAT the colour factor is min(As, 1 - Ad) = min(96, 95) / 255, so these inputs
  // select 1 - Ad by one step; its alpha factor is 1.
  const Case cases[] = {
      {D3DBLEND_ZERO, {0, 0, 0, 0}},
      {D3DBLEND_ONE, {1, 1, 1, 1}},
      {D3DBLEND_SRCCOLOR, {s[0], s[1], s[2], s[3]}},
      {D3DBLEND_INVSRCCOLOR, {1 - s[0], 1 - s[1], 1 - s[2], 1 - s[3]}},
      {D3DBLEND_SRCALPHA, {s[3], s[3], s[3], s[3]}},
      {D3DBLEND_INVSRCALPHA, {1 - s[3], 1 - s[3], 1 - s[3], 1 - s[3]}},
      {D3DBLEND_DESTALPHA, {d[3], d[3], d[3], d[3]}},
      {D3DBLEND_INVDESTALPHA, {1 - d[3], 1 - d[3], 1 - d[3], 1 - d[3]}},
      {D3DBLEND_DESTCOLOR, {d[0], d[1], d[2], d[3]}},
      {D3DBLEND_INVDESTCOLOR, {1 - d[0], 1 - d[1], 1 - d[2], 1 - d[3]}},
      {D3DBLEND_SRCALPHASAT, {std::min(s[3], 1 - d[3]), std::min(s[3], 1 - d[3]), std::min(s[3], 1 - d[3]), 1}},
      {D3DBLEND_BLENDFACTOR, {f[0], f[1], f[2], f[3]}},
      {D3DBLEND_INVBLENDFACTOR, {1 - f[0], 1 - f[1], 1 - f[2], 1 - f[3]}},
  };
  for (const Case& c : cases) {
    for (bool as_source : {true, false}) {
      TestDevice dev(argb_target());
      diffuse_only(dev.get());
      // Only the colour target is cleared below, so the depth test is switched off to keep the
      // depth buffer from affecting the draw.
      dev->SetRenderState(D3DRS_ZENABLE, FALSE);
      dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      dev->SetRenderState(D3DRS_BLENDFACTOR, factor);
      dev->SetRenderState(D3DRS_SRCBLEND, as_source ? c.blend : DWORD(D3DBLEND_ZERO));
      dev->SetRenderState(D3DRS_DESTBLEND, as_source ? DWORD(D3DBLEND_ZERO) : c.blend);
      dev->Clear(0, nullptr, D3DCLEAR_TARGET, dst, 1.0f, 0);
      draw_quad(dev.get(), src);
      // For example, SRCALPHA as source turns red 0x40 into 64 * 96 / 255 = 24.09, which is stored
      // as 0x18.
      const float* base = as_source ? s : d;
      uint32_t want = (byte_of(base[3] * c.value[3]) << 24) | (byte_of(base[0] * c.value[0]) << 16) |
                      (byte_of(base[1] * c.value[1]) << 8) | byte_of(base[2] * c.value[2]);
      EXPECT_EQ(dev.pixels()[5], want) << "blend " << c.blend << (as_source ? " as source" : " as destination");
    }
  }
}

TEST(Blending, BothAlphaFactorsOperationsAndSeparateAlpha) {
  struct Case {
    const char* what;
    DWORD src_blend, dst_blend, op;
    // When false, the three alpha fields are not sent to the device and alpha uses the colour
    // factors and operation.
    bool separate;
    DWORD src_alpha, dst_alpha, op_alpha;
    // Results clamp per channel. "add" gives alpha 0x60 + 0xA0 = 0x100, stored as 0xFF, and red
    // 0x40 + 0x20 = 0x60. "subtract" is source minus destination, so only red stays above zero:
    // 0x40 - 0x20 = 0x20. "revsubtract" swaps the two, which makes green 0x90 - 0x8F = 0x01.
    uint32_t expected;
  };
  // Source 0x60408FC0, destination 0xA02090F0.
  const Case cases[] = {
      {"add", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, false, 0, 0, 0, 0xFF60FFFF},
      {"subtract", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT, false, 0, 0, 0, 0x00200000},
      {"revsubtract", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, false, 0, 0, 0, 0x40000130},
      {"min ignores factors", D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_MIN, false, 0, 0, 0, 0x60208FC0},
      {"max ignores factors", D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_MAX, false, 0, 0, 0, 0xA04090F0},
      // BOTHSRCALPHA: source x As + destination x (1 - As), As = 0x60 / 255.
      {"bothsrcalpha", D3DBLEND_BOTHSRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, false, 0, 0, 0, 0x882C90DE},
      {"bothinvsrcalpha", D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, false, 0, 0, 0, 0x78348FD2},
      {"separate alpha keeps destination alpha", D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, true, D3DBLEND_ZERO,
       D3DBLEND_ONE, D3DBLENDOP_ADD, 0xA0408FC0},
      {"separate alpha op", D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, true, D3DBLEND_ONE, D3DBLEND_ONE,
       D3DBLENDOP_REVSUBTRACT, 0x40408FC0},
  };
  for (const Case& c : cases) {
    TestDevice dev(argb_target());
    diffuse_only(dev.get());
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // The two BOTH values set both factors by themselves, so the destination blend in those rows
    // must have no effect. For "bothsrcalpha", alpha is (96 * 96 + 160 * 159) / 255 = 135.9, or
    // 0x88.
    dev->SetRenderState(D3DRS_SRCBLEND, c.src_blend);
    dev->SetRenderState(D3DRS_DESTBLEND, c.dst_blend);
    dev->SetRenderState(D3DRS_BLENDOP, c.op);
    // With separate alpha on, colour and alpha are blended independently. In the last row colour
    // is copied from the source, while alpha is destination minus source, 0xA0 - 0x60 = 0x40.
    if (c.separate) {
      dev->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
      dev->SetRenderState(D3DRS_SRCBLENDALPHA, c.src_alpha);
      dev->SetRenderState(D3DRS_DESTBLENDALPHA, c.dst_alpha);
      dev->SetRenderState(D3DRS_BLENDOPALPHA, c.op_alpha);
    }
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xA02090F0, 1.0f, 0);
    draw_quad(dev.get(), 0x60408FC0);
    EXPECT_EQ(dev.pixels()[5], c.expected) << c.what << std::hex << " got " << dev.pixels()[5];
  }
}

TEST(Blending, ColourWriteMaskAndOpaqueX8Targets) {
  struct Case {
    DWORD mask;
    D3DFORMAT format;
    uint32_t expected;
  };
  // Mask bits are red 1, green 2, blue 4 and alpha 8; a channel that is masked out keeps its
  // cleared value. Mask 0x1 takes only red 0x22 from the quad and leaves 0xAA, 0xCC and 0xDD. On
  // X8 the alpha reads 0xFF even with the full mask.
  const Case cases[] = {{0xF, D3DFMT_A8R8G8B8, 0x11223344}, {0x7, D3DFMT_A8R8G8B8, 0xAA223344},
                        {0x8, D3DFMT_A8R8G8B8, 0x11BBCCDD}, {0x0, D3DFMT_A8R8G8B8, 0xAABBCCDD},
                        {0x1, D3DFMT_A8R8G8B8, 0xAA22CCDD}, {0xF, D3DFMT_X8R8G8B8, 0xFF223344}};
  for (const Case& c : cases) {
    DeviceOptions o{4, 4};
    o.format = c.format;
    TestDevice dev(o);
    diffuse_only(dev.get());
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, c.mask);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xAABBCCDD, 1.0f, 0);
    draw_quad(dev.get(), 0x11223344);
    EXPECT_EQ(dev.pixels()[5], c.expected) << c.mask;
  }
}

TEST(DepthTest, EveryCompareFunction) {
  // Buffer at 0.5; quads at 0.25, 0.5 and 0.75: which pass.
  struct Case {
    DWORD func;
    bool pass[3];
  };
  // The new depth is on the left of the comparison, so LESS passes only the quad at 0.25.
  const Case cases[] = {{D3DCMP_NEVER, {false, false, false}},      {D3DCMP_LESS, {true, false, false}},
                        {D3DCMP_EQUAL, {false, true, false}},       {D3DCMP_LESSEQUAL, {true, true, false}},
                        {D3DCMP_GREATER, {false, false, true}},     {D3DCMP_NOTEQUAL, {true, false, true}},
                        {D3DCMP_GREATEREQUAL, {false, true, true}}, {D3DCMP_ALWAYS, {true, true, true}}};
  const float depths[3] = {0.25f, 0.5f, 0.75f};
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) {
      TestDevice dev(DeviceOptions{4, 4});
      diffuse_only(dev.get());
      dev->SetRenderState(D3DRS_ZFUNC, c.func);
      // Storing 0.5 gives code 0x800000, the value expected below wherever the quad is rejected.
      dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.5f, 0);
      draw_quad(dev.get(), 0xFFFFFFFF, depths[i]);
      EXPECT_EQ(dev.pixels()[5] == 0xFFFFFFFF, c.pass[i]) << c.func << " at " << depths[i];
      IDirect3DSurface9* ds = nullptr;
      dev->GetDepthStencilSurface(&ds);
      uint32_t code = platform::d3d9::testing::read_depth(ds)[5];
      ds->Release();
      // Worked out in double because the product needs more bits than a float has: 0.75 * 16777215
      // = 12582911.25 rounds to 12582911. At 0.5 the product ends in .5, and lrint goes to the
      // even neighbour 0x800000, the same code as the clear.
      uint32_t written = uint32_t(std::lrint(double(depths[i]) * 16777215.0));
      // A passing quad replaces the stored depth, and a rejected one leaves it alone.
      EXPECT_EQ(code, c.pass[i] ? written : 0x800000u) << c.func;
    }
  }
}

// The steps share one device and build on each other, since each draw is tested against the depth
// left by the steps before it.
TEST(DepthTest, WriteDisableBiasAndDepthOneEqualsClearOne) {
  TestDevice dev(DeviceOptions{4, 4});
  diffuse_only(dev.get());
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  // z/w = 1 passes LESSEQUAL against a clear at 1.0.
  draw_quad(dev.get(), 0xFF00FF00, 1.0f);
  EXPECT_EQ(dev.pixels()[5], 0xFF00FF00u);
  dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  // Nearer than the buffer, so the colour changes to blue, but with writes off the depth stays at
  // the code for 1.0.
  draw_quad(dev.get(), 0xFF0000FF, 0.25f);
  EXPECT_EQ(dev.pixels()[5], 0xFF0000FFu);
  IDirect3DSurface9* ds = nullptr;
  dev->GetDepthStencilSurface(&ds);
  EXPECT_EQ(platform::d3d9::testing::read_depth(ds)[5], 0xFFFFFFu);
  // A bias pushes the quad behind the buffer.
  dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  // Clears depth only. The blue pixel stays, and shows below that the biased quad was rejected.
  dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
  // SetRenderState takes a DWORD, so a float state is passed as its bit pattern. The quad at 0.45
  // is tested as 0.45 + 0.1 = 0.55 and fails against 0.5.
  dev->SetRenderState(D3DRS_DEPTHBIAS, float_bits(0.1f));
  draw_quad(dev.get(), 0xFFFF0000, 0.45f);
  EXPECT_EQ(dev.pixels()[5], 0xFF0000FFu);
  // The opposite case: 0.55 - 0.1 = 0.45 passes, though the quad would fail without the bias.
  dev->SetRenderState(D3DRS_DEPTHBIAS, float_bits(-0.1f));
  draw_quad(dev.get(), 0xFFFF0000, 0.55f);
  EXPECT_EQ(dev.pixels()[5], 0xFFFF0000u);
  // ZENABLE FALSE ignores the buffer.
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev->SetRenderState(D3DRS_DEPTHBIAS, 0);
  // 0.99 lies behind the stored depth of about 0.45, so only a disabled depth test lets this quad
  // show.
  draw_quad(dev.get(), 0xFFFFFFFF, 0.99f);
  EXPECT_EQ(dev.pixels()[5], 0xFFFFFFFFu);
  ds->Release();
}

TEST(AlphaTest, EveryCompareFunctionOnTheEightBitAlpha) {
  struct Case {
    DWORD func;
    bool pass[3];  // alpha 0x7F, 0x80, 0x81 against reference 0x80
  };
  const Case cases[] = {{D3DCMP_NEVER, {false, false, false}},      {D3DCMP_LESS, {true, false, false}},
                        {D3DCMP_EQUAL, {false, true, false}},       {D3DCMP_LESSEQUAL, {true, true, false}},
                        {D3DCMP_GREATER, {false, false, true}},     {D3DCMP_NOTEQUAL, {true, false, true}},
                        {D3DCMP_GREATEREQUAL, {false, true, true}}, {D3DCMP_ALWAYS, {true, true, true}}};
  // One below, equal to and one above the reference, so an error of a single step changes a
  // result.
  const DWORD alphas[3] = {0x7F, 0x80, 0x81};
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) {
      TestDevice dev(DeviceOptions{4, 4});
      diffuse_only(dev.get());
      dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
      dev->SetRenderState(D3DRS_ALPHAFUNC, c.func);
      dev->SetRenderState(D3DRS_ALPHAREF, 0x180);  // only the low 8 bits count
      dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
      // The colour is white for every alpha, and the default target reads back alpha 0xFF. A
      // passing quad therefore gives 0xFFFFFFFF whatever its alpha was.
      draw_quad(dev.get(), (alphas[i] << 24) | 0xFFFFFF);
      EXPECT_EQ(dev.pixels()[5] == 0xFFFFFFFF, c.pass[i]) << c.func << " alpha " << alphas[i];
      // A rejected pixel writes no depth either.
      IDirect3DSurface9* ds = nullptr;
      dev->GetDepthStencilSurface(&ds);
      // A passing quad stores its default depth of 0.5, code 0x800000; otherwise the cleared
      // 0xFFFFFF remains.
      EXPECT_EQ(platform::d3d9::testing::read_depth(ds)[5], c.pass[i] ? 0x800000u : 0xFFFFFFu);
      ds->Release();
    }
  }
}

TEST(StencilTest, CompareFunctionsWithMask) {
  // Stencil 0x15 in the buffer, mask 0x0F: compares (ref & 0x0F) with 0x05.
  struct Case {
    DWORD func;
    bool pass[3];  // ref 0x34, 0x25, 0x06
  };
  // The masked reference is on the left of the comparison, so LESS passes when it is below 0x05.
  const Case cases[] = {{D3DCMP_NEVER, {false, false, false}},      {D3DCMP_LESS, {true, false, false}},
                        {D3DCMP_EQUAL, {false, true, false}},       {D3DCMP_LESSEQUAL, {true, true, false}},
                        {D3DCMP_GREATER, {false, false, true}},     {D3DCMP_NOTEQUAL, {true, false, true}},
                        {D3DCMP_GREATEREQUAL, {false, true, true}}, {D3DCMP_ALWAYS, {true, true, true}}};
  // Masked with 0x0F these become 4, 5 and 6, one below, equal to and one above the stored 5.
  // Their high digits differ from the buffer's, so a missing mask would show: 0x25 would no longer
  // equal 0x15.
  const DWORD refs[3] = {0x34, 0x25, 0x06};
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) {
      TestDevice dev(DeviceOptions{4, 4});
      diffuse_only(dev.get());
      dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
      dev->SetRenderState(D3DRS_STENCILFUNC, c.func);
      dev->SetRenderState(D3DRS_STENCILREF, refs[i]);
      dev->SetRenderState(D3DRS_STENCILMASK, 0x0F);
      dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0x15);
      draw_quad(dev.get(), 0xFFFFFFFF);
      EXPECT_EQ(dev.pixels()[5] == 0xFFFFFFFF, c.pass[i]) << c.func << " ref " << refs[i];
    }
  }
}

TEST(StencilTest, EveryOperationOnEachPathAndTwoSided) {
  struct Case {
    DWORD op;
    uint8_t from, expected;
  };
  // REPLACE writes the reference 0x3C. The saturating operations stop at 0xFF and 0x00, while INCR
  // and DECR wrap from one end to the other. INVERT flips all bits, so 0x80 becomes 0x7F.
  const Case cases[] = {{D3DSTENCILOP_KEEP, 0x80, 0x80},    {D3DSTENCILOP_ZERO, 0x80, 0x00},
                        {D3DSTENCILOP_REPLACE, 0x80, 0x3C}, {D3DSTENCILOP_INCRSAT, 0xFF, 0xFF},
                        {D3DSTENCILOP_INCRSAT, 0x80, 0x81}, {D3DSTENCILOP_DECRSAT, 0x00, 0x00},
                        {D3DSTENCILOP_DECRSAT, 0x80, 0x7F}, {D3DSTENCILOP_INVERT, 0x80, 0x7F},
                        {D3DSTENCILOP_INCR, 0xFF, 0x00},    {D3DSTENCILOP_DECR, 0x00, 0xFF}};
  // The possible outcomes of a stencil test, each with its own operation state, plus the pass
  // operation for counter-clockwise triangles.
  enum Path { Fail, DepthFail, Pass, CounterClockwisePass };
  for (const Case& c : cases) {
    for (Path path : {Fail, DepthFail, Pass, CounterClockwisePass}) {
      TestDevice dev(DeviceOptions{4, 4});
      diffuse_only(dev.get());
      dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
      dev->SetRenderState(D3DRS_STENCILREF, 0x3C);
      // NEVER forces the stencil test to fail. The other paths pass it and are told apart by depth
      // and winding.
      dev->SetRenderState(D3DRS_STENCILFUNC, path == Fail ? D3DCMP_NEVER : D3DCMP_ALWAYS);
      // Only the state for the chosen path is set. The rest keep their default, KEEP, so a change
      // made on the wrong path leaves the starting value and fails wherever the expected value
      // differs from it.
      D3DRENDERSTATETYPE which = path == Fail        ? D3DRS_STENCILFAIL
                                 : path == DepthFail ? D3DRS_STENCILZFAIL
                                 : path == Pass      ? D3DRS_STENCILPASS
                                                     : D3DRS_CCW_STENCILPASS;
      dev->SetRenderState(which, c.op);
      if (path == CounterClockwisePass) {
        dev->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
        dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_ZERO);  // must not apply to CCW
      }
      dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 0.5f, c.from);
      // Depth was cleared to 0.5, so 0.75 fails the depth test and 0.25 passes it.
      draw_quad(dev.get(), 0xFFFFFFFF, path == DepthFail ? 0.75f : 0.25f, 0, path == CounterClockwisePass);
      IDirect3DSurface9* ds = nullptr;
      dev->GetDepthStencilSurface(&ds);
      EXPECT_EQ(int(platform::d3d9::testing::read_stencil(ds)[5]), int(c.expected))
          << "op " << c.op << " from " << int(c.from) << " path " << path;
      ds->Release();
    }
  }
  // The write mask keeps the unmasked bits.
  TestDevice dev(DeviceOptions{4, 4});
  diffuse_only(dev.get());
  dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
  dev->SetRenderState(D3DRS_STENCILREF, 0xFF);
  dev->SetRenderState(D3DRS_STENCILWRITEMASK, 0x0F);
  // The write mask is already 0x0F here, yet Clear must store the full 0x50, or the 5 would be
  // missing from the result.
  dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0x50);
  draw_quad(dev.get(), 0xFFFFFFFF);
  IDirect3DSurface9* ds = nullptr;
  dev->GetDepthStencilSurface(&ds);
  // The high digit stays 5 from the buffer and the low digit comes from the reference: (0x50 &
  // 0xF0) | (0xFF & 0x0F) = 0x5F.
  EXPECT_EQ(platform::d3d9::testing::read_stencil(ds)[5], 0x5F);
  ds->Release();
}

TEST(Combiner, EveryOperationOnKnownInputs) {
  // arg1 diffuse, arg2 texture factor, arg0 specular; the specular alpha is the blend amount.
  const DWORD diffuse = 0x40C08020, factor = 0x80406080, specular = 0x60FF0000;
  // Channels are numbered r, g, b, a as 0 to 3. Colour channels shift by 16, 8 and 0, and alpha by
  // 24.
  auto ch = [](DWORD c, int i) { return float((c >> (i == 3 ? 24 : 16 - 8 * i)) & 0xFF) / 255.0f; };
  struct Case {
    DWORD op;
    // a0, a1 and a2 are the arguments in the current channel, a1a is the alpha of arg1, and ad and
    // af are the alphas of the diffuse colour and the texture factor. The channel number lets a
    // formula treat alpha differently.
    float (*f)(float a0, float a1, float a2, float a1a, float ad, float af, int channel);
  };
  // Formulas may leave 0..1, because byte_of clamps the result. MODULATE2X on red gives 192 * 64 /
  // 255 * 2 = 96.4, or 0x60. For LERP, specular red is 1 and selects arg1, while specular green is
  // 0 and selects arg2. The four operations that mix colour with arg1's alpha are expected to pass
  // arg1 through in the alpha channel.
  const Case cases[] = {
      {D3DTOP_SELECTARG1, [](float, float a1, float, float, float, float, int) { return a1; }},
      {D3DTOP_SELECTARG2, [](float, float, float a2, float, float, float, int) { return a2; }},
      {D3DTOP_MODULATE, [](float, float a1, float a2, float, float, float, int) { return a1 * a2; }},
      {D3DTOP_MODULATE2X, [](float, float a1, float a2, float, float, float, int) { return a1 * a2 * 2; }},
      {D3DTOP_MODULATE4X, [](float, float a1, float a2, float, float, float, int) { return a1 * a2 * 4; }},
      {D3DTOP_ADD, [](float, float a1, float a2, float, float, float, int) { return a1 + a2; }},
      {D3DTOP_ADDSIGNED, [](float, float a1, float a2, float, float, float, int) { return a1 + a2 - 0.5f; }},
      {D3DTOP_ADDSIGNED2X, [](float, float a1, float a2, float, float, float, int) { return (a1 + a2 - 0.5f) * 2; }},
      {D3DTOP_SUBTRACT, [](float, float a1, float a2, float, float, float, int) { return a1 - a2; }},
      {D3DTOP_ADDSMOOTH, [](float, float a1, float a2, float, float, float, int) { return a1 + a2 - a1 * a2; }},
      {D3DTOP_BLENDDIFFUSEALPHA,
       [](float, float a1, float a2, float, float ad, float, int) { return a1 * ad + a2 * (1 - ad); }},
      {D3DTOP_BLENDFACTORALPHA,
       [](float, float a1, float a2, float, float, float af, int) { return a1 * af + a2 * (1 - af); }},
      {D3DTOP_BLENDCURRENTALPHA,  // current = diffuse at stage 0
       [](float, float a1, float a2, float, float ad, float, int) { return a1 * ad + a2 * (1 - ad); }},
      {D3DTOP_MODULATEALPHA_ADDCOLOR,
       [](float, float a1, float a2, float a1a, float, float, int c) { return c == 3 ? a1 : a1 + a1a * a2; }},
      {D3DTOP_MODULATECOLOR_ADDALPHA,
       [](float, float a1, float a2, float a1a, float, float, int c) { return c == 3 ? a1 : a1 * a2 + a1a; }},
      {D3DTOP_MODULATEINVALPHA_ADDCOLOR,
       [](float, float a1, float a2, float a1a, float, float, int c) { return c == 3 ? a1 : (1 - a1a) * a2 + a1; }},
      {D3DTOP_MODULATEINVCOLOR_ADDALPHA,
       [](float, float a1, float a2, float a1a, float, float, int c) { return c == 3 ? a1 : (1 - a1) * a2 + a1a; }},
      {D3DTOP_MULTIPLYADD, [](float a0, float a1, float a2, float, float, float, int) { return a0 + a1 * a2; }},
      {D3DTOP_LERP, [](float a0, float a1, float a2, float, float, float, int) { return a0 * a1 + (1 - a0) * a2; }},
  };
  for (const Case& c : cases) {
    TestDevice dev(argb_target());
    diffuse_only(dev.get());
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
    // Gives the colour and alpha halves of stage 0 the same operation and arguments. All three
    // arguments are set for every row, including operations that read only one or two.
    for (auto [op, a0, a1, a2] : {std::tuple{D3DTSS_COLOROP, D3DTSS_COLORARG0, D3DTSS_COLORARG1, D3DTSS_COLORARG2},
                                  std::tuple{D3DTSS_ALPHAOP, D3DTSS_ALPHAARG0, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2}}) {
      dev->SetTextureStageState(0, op, c.op);
      dev->SetTextureStageState(0, a0, D3DTA_SPECULAR);
      dev->SetTextureStageState(0, a1, D3DTA_DIFFUSE);
      dev->SetTextureStageState(0, a2, D3DTA_TFACTOR);
    }
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    // Specular lighting is off by default, so the vertex specular colour reaches the pixel only
    // through arg0 and is not added afterwards.
    draw_quad(dev.get(), diffuse, 0.5f, specular);
    uint32_t want = 0;
    for (int i = 0; i < 4; ++i) {
      // In the alpha operation every argument is its alpha.
      int k = i;
      // The diffuse alpha is passed twice because arg1 is the diffuse colour: once as the alpha of
      // arg1 and once as the diffuse blend amount.
      float v = c.f(ch(specular, k), ch(diffuse, k), ch(factor, k), ch(diffuse, 3), ch(diffuse, 3), ch(factor, 3), i);
      if (i == 3)
        v = c.f(ch(specular, 3), ch(diffuse, 3), ch(factor, 3), ch(diffuse, 3), ch(diffuse, 3), ch(factor, 3), 3);
      want |= byte_of(v) << (i == 3 ? 24 : 16 - 8 * i);
    }
    EXPECT_EQ(dev.pixels()[5], want) << "op " << c.op << std::hex << " got " << dev.pixels()[5];
  }
}

TEST(Combiner, ArgumentModifiersTempRegisterAndDotProduct) {
  struct Case {
    const char* what;
    // Runs after diffuse_only, so a row sets only what differs from selecting diffuse in stage 0.
    void (*setup)(IDirect3DDevice9*);
    uint32_t expected;
  };
  // Diffuse 0x40C08020, texture factor 0x80406080.
  const Case cases[] = {
      {"complement",
       [](IDirect3DDevice9* d) { d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE | D3DTA_COMPLEMENT); },
       0x403F7FDF},
      {"alpha replicate",
       [](IDirect3DDevice9* d) { d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE); },
       0x40404040},
      {"both modifiers",
       [](IDirect3DDevice9* d) {
         // Alpha 0x40 is copied to the colour channels and inverted there to 0xBF. The alpha
         // channel has its own argument and stays 0x40.
         d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE | D3DTA_COMPLEMENT);
       },
       0x40BFBFBF},
      {"alpha complement",
       [](IDirect3DDevice9* d) { d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE | D3DTA_COMPLEMENT); },
       0xBFC08020},
      {"temp result then current",
       [](IDirect3DDevice9* d) {
         // Stage 0 puts the factor into TEMP, stage 1 adds TEMP to the (untouched) current.
         d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
         // With the result sent to TEMP, current keeps its initial value, the diffuse colour, for
         // stage 1 to read.
         d->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_TEMP);
         // Stage 1 is off by default and has to be enabled explicitly. The sums are 0xC0 + 0x40,
         // clamped to 0xFF, then 0x80 + 0x60 = 0xE0 and 0x20 + 0x80 = 0xA0.
         d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
         d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
         d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TEMP);
         d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
         d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
       },
       0x40FFE0A0},
      {"dot product into all channels",
       [](IDirect3DDevice9* d) {
         // DOTPRODUCT3 also writes its result to alpha. That is why the expected alpha is 0,
         // although the alpha operation selects the diffuse 0x40.
         d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
         d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
       },
       // 4 x ((0.753-0.5)(0.251-0.5) + (0.502-0.5)(0.376-0.5) + (0.125-0.5)(0.502-0.5)) < 0: zero.
       0x00000000},
      {"alpha disable passes current alpha",
       [](IDirect3DDevice9* d) {
         d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
         // Turning off only the alpha half leaves the colour half working: colour comes from the
         // factor and alpha 0x40 from the diffuse colour.
         d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
       },
       0x40406080},
      {"constant argument",
       [](IDirect3DDevice9* d) {
         // The constant belongs to the stage it is set on, unlike the texture factor, which is one
         // value for the whole device.
         d->SetTextureStageState(0, D3DTSS_CONSTANT, 0x12345678);
         d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_CONSTANT);
         d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_CONSTANT);
       },
       0x12345678},
  };
  for (const Case& c : cases) {
    TestDevice dev(argb_target());
    diffuse_only(dev.get());
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0x80406080);
    c.setup(dev.get());
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    draw_quad(dev.get(), 0x40C08020);
    EXPECT_EQ(dev.pixels()[5], c.expected) << c.what << std::hex << " got " << dev.pixels()[5];
  }
}

TEST(Combiner, NullTextureEndsTheCascadeWithTheVertexColour) {
  // The loading bar: default stage 0 MODULATE(TEXTURE, CURRENT) with no texture shows its colours.
  TestDevice dev(DeviceOptions{4, 4});
  // diffuse_only is not used here, because it would replace the default stage 0 setup that this
  // test is about.
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
  draw_quad(dev.get(), 0xFFFF0000);
  EXPECT_EQ(dev.pixels()[5], 0xFFFF0000u);
  // SELECTARG2 with arg1 TEXTURE and no texture: not processed either, diffuse comes out.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  // The texture factor is white by default, so a processed stage would show white. Green proves
  // that the stage was skipped.
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  draw_quad(dev.get(), 0xFF00FF00);
  EXPECT_EQ(dev.pixels()[5], 0xFF00FF00u);
  // Reading TEXTURE as arg2 of a processed stage gives white.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  // Now arg1 is no longer the texture, so the stage does run, and multiplying by white leaves the
  // diffuse colour unchanged.
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
  draw_quad(dev.get(), 0xFF336699);
  EXPECT_EQ(dev.pixels()[5], 0xFF336699u);
}

TEST(Fog, VertexAndTableModesByTable) {
  struct Case {
    const char* what;
    DWORD table, vertex;
    float start, end, density;
    // The share of the quad's own colour that remains: 1 would mean no fog and 0 only fog.
    float factor;  // expected fog factor at the quad's depth 0.5 (table) or view z 2 (vertex)
  };
  // Linear fog is (end - d) / (end - start): the table row gives (1 - 0.5) / 1 = 0.5 and the
  // vertex row (5 - 2) / 4 = 0.75. In the exponential rows density * d is 1, as 2 * 0.5 or 0.5 *
  // 2, so squaring it for EXP2 changes nothing and both modes give exp(-1).
  const Case cases[] = {
      {"table linear", D3DFOG_LINEAR, D3DFOG_NONE, 0.0f, 1.0f, 1.0f, 0.5f},
      {"table exp", D3DFOG_EXP, D3DFOG_NONE, 0, 0, 2.0f, std::exp(-1.0f)},
      {"table exp2", D3DFOG_EXP2, D3DFOG_NONE, 0, 0, 2.0f, std::exp(-1.0f)},
      {"vertex linear", D3DFOG_NONE, D3DFOG_LINEAR, 1.0f, 5.0f, 1.0f, 0.75f},
      {"vertex exp", D3DFOG_NONE, D3DFOG_EXP, 0, 0, 0.5f, std::exp(-1.0f)},
      {"vertex exp2", D3DFOG_NONE, D3DFOG_EXP2, 0, 0, 0.5f, std::exp(-1.0f)},
  };
  for (const Case& c : cases) {
    TestDevice dev(DeviceOptions{4, 4});
    diffuse_only(dev.get());
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
    dev->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
    dev->SetRenderState(D3DRS_FOGTABLEMODE, c.table);
    dev->SetRenderState(D3DRS_FOGVERTEXMODE, c.vertex);
    dev->SetRenderState(D3DRS_FOGSTART, float_bits(c.start));
    dev->SetRenderState(D3DRS_FOGEND, float_bits(c.end));
    dev->SetRenderState(D3DRS_FOGDENSITY, float_bits(c.density));
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    // Untransformed quad at view z 2 through an orthographic projection to device z 0.5.
    D3DMATRIX proj = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1}}};
    // World and view keep their default identity, so the vertex z of 2 is also the view depth. The
    // projection scales it by 0.25 to 0.5 and leaves w at 1. The two depths differ, so using the
    // wrong one for a fog mode changes the linear and table results.
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    struct V {
      float x, y, z;
      DWORD c;
    };
    // Corners at -1 and 1 fill the whole viewport, as this projection leaves x and y alone.
    V quad[4] = {{-1, 1, 2, 0xFFFF0000}, {1, 1, 2, 0xFFFF0000}, {-1, -1, 2, 0xFFFF0000}, {1, -1, 2, 0xFFFF0000}};
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    dev->BeginScene();
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
    dev->EndScene();
    uint32_t p = dev.pixels()[5];
    // The quad is pure red and the fog pure blue, so red measures the factor and blue the
    // remainder. For exp(-1) = 0.368 that is 94 and 161.
    uint32_t want_r = byte_of(c.factor), want_b = byte_of(1.0f - c.factor);
    // One step of tolerance allows for rounding of the fog factor inside the pipeline.
    EXPECT_NEAR(double((p >> 16) & 0xFF), double(want_r), 1.0) << c.what;
    EXPECT_NEAR(double(p & 0xFF), double(want_b), 1.0) << c.what;
  }
}

// With no light enabled, only ambient and emissive add colour, and the output alpha comes from the
// diffuse source. In the ambient row, red is 0xFF * 0x80 / 255 = 0x80 and green 0x80 * 0x80 / 255
// = 64.25, or 0x40. The last row takes diffuse from the material, which makes its alpha 0.
TEST(Lighting, WithoutLightsAmbientAndMaterialSources) {
  struct Case {
    const char* what;
    DWORD lighting, ambient_source, diffuse_source, emissive_source, ambient;
    uint32_t expected;
  };
  // Vertex diffuse 0x80FF8040.
  const Case cases[] = {
      {"unlit passes the colour", FALSE, D3DMCS_MATERIAL, D3DMCS_COLOR1, D3DMCS_MATERIAL, 0, 0x80FF8040},
      {"defaults: black with the vertex alpha", TRUE, D3DMCS_MATERIAL, D3DMCS_COLOR1, D3DMCS_MATERIAL, 0xFFFFFFFF,
       0x80000000},
      {"ambient from the vertex colour", TRUE, D3DMCS_COLOR1, D3DMCS_COLOR1, D3DMCS_MATERIAL, 0xFF808080, 0x80804020},
      {"emissive from the vertex colour", TRUE, D3DMCS_MATERIAL, D3DMCS_MATERIAL, D3DMCS_COLOR1, 0, 0x00FF8040},
  };
  for (const Case& c : cases) {
    TestDevice dev(argb_target());
    diffuse_only(dev.get());
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    // Must follow diffuse_only, which turns lighting off.
    dev->SetRenderState(D3DRS_LIGHTING, c.lighting);
    dev->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, c.ambient_source);
    dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, c.diffuse_source);
    dev->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, c.emissive_source);
    dev->SetRenderState(D3DRS_AMBIENT, c.ambient);
    struct V {
      float x, y, z;
      DWORD c;
    };
    // With all transforms at their identity defaults these are already clip coordinates, so the
    // quad fills the target. It carries no normals, which only lights would need.
    V quad[4] = {
        {-1, 1, 0.5f, 0x80FF8040}, {1, 1, 0.5f, 0x80FF8040}, {-1, -1, 0.5f, 0x80FF8040}, {1, -1, 0.5f, 0x80FF8040}};
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    dev->BeginScene();
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
    dev->EndScene();
    EXPECT_EQ(dev.pixels()[5], c.expected) << c.what << std::hex << " got " << dev.pixels()[5];
  }
}

// Each quad is smaller than the one before and starts at the same corner, so the top row of the
// final image keeps one pixel from every draw. A state change that leaked back into an earlier
// draw would alter that draw's pixel.
TEST(States, ChangesBetweenDrawsOfOneBatchApplyToTheLaterDrawsOnly) {
  TestDevice dev(DeviceOptions{4, 4});
  diffuse_only(dev.get());
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  draw_quad(dev.get(), 0xFFFF0000, 0.5f, 0, false, 4);  // whole target red
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);            // same value: nothing changes
  draw_quad(dev.get(), 0xFF00FF00, 0.5f, 0, false, 3);  // 3 x 3 green
  // From here on the vertex colour is ignored. The last two quads are still drawn with green
  // vertices but come out in the factor's colour.
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF0000FF);
  draw_quad(dev.get(), 0xFF00FF00, 0.5f, 0, false, 2);  // 2 x 2 blue from the factor
  dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
  draw_quad(dev.get(), 0xFF00FF00, 0.5f, 0, false, 1);  // 1 x 1 white
  // The pixels are read only once, after all four draws, so no readback separates the draws from
  // each other.
  std::vector<uint32_t> px = dev.pixels();
  EXPECT_EQ(px[0], 0xFFFFFFFFu);
  EXPECT_EQ(px[1], 0xFF0000FFu);
  EXPECT_EQ(px[2], 0xFF00FF00u);
  EXPECT_EQ(px[3], 0xFFFF0000u);
}
