// Shaders drawing a rectangle into small targets: a vs_1_1 transforms the corners with a
// matrix uploaded transposed, its outputs are interpolated at the pixel centres and a pixel
// shader colours them; pixels are compared exactly.
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/platform/d3d9_shader/shader_test_util.h"

namespace shader_test {
namespace {

// Point sampling with clamped addressing from a small ARGB texture.
class TextureImage : public shader::TextureSampler {
 public:
  TextureImage(int w, int h, std::vector<uint32_t> texels) : w_(w), h_(h), texels_(std::move(texels)) {}
  void sample(const shader::SampleRequest& request, shader::Lanes4* out) const override {
    for (int l = 0; l < shader::kLanes; ++l) {
      int x = int(floorf(request.coord->c[0][l] * float(w_)));
      int y = int(floorf(request.coord->c[1][l] * float(h_)));
      x = x < 0 ? 0 : x >= w_ ? w_ - 1 : x;
      y = y < 0 ? 0 : y >= h_ ? h_ - 1 : y;
      uint32_t t = texels_[size_t(y * w_ + x)];
      out->c[0][l] = float((t >> 16) & 255) / 255.0f;
      out->c[1][l] = float((t >> 8) & 255) / 255.0f;
      out->c[2][l] = float(t & 255) / 255.0f;
      out->c[3][l] = float(t >> 24) / 255.0f;
    }
  }

 private:
  int w_, h_;
  std::vector<uint32_t> texels_;
};

uint32_t to_argb(const shader::Lanes4& c, int l) {
  auto byte = [&](int i) { return uint32_t(lrintf(c.c[i][l] * 255.0f)); };
  return byte(3) << 24 | byte(0) << 16 | byte(1) << 8 | byte(2);
}

constexpr uint32_t kClear = 0xFF101010;

struct Target {
  int w, h;
  std::vector<uint32_t> pixels;
  Target(int width, int height) : w(width), h(height), pixels(size_t(width * height), kClear) {}
};

// Corner vertices (x, y) in object space with texture coordinates (u, v); the rectangle
// spans corner 0 to corner 1.
struct Corner {
  Vec4 position, texcoord, color;
};

const char kTransform[] =
    "vs_1_1\ndcl_position v0\ndcl_texcoord v1\ndcl_color v2\nm4x4 oPos, v0, c4\nmov oT0, v1\nmov oD0, v2\n";

// Transforms both corners, maps them to the viewport and shades every pixel centre inside.
void draw(Target& target, const float matrix[4][4], const Corner corners[2], const std::string& pixel_text,
          const shader::TextureSampler* sampler, Constants& pixel_constants) {
  std::string error;
  auto vs = build(kTransform, shader::Kind::Vertex, &error);
  ASSERT_TRUE(vs) << error;
  auto ps = build(pixel_text, shader::Kind::Pixel, &error);
  ASSERT_TRUE(ps) << error;
  Constants vk;
  for (int row = 0; row < 4; ++row)  // the renderer uploads matrices transposed
    vk.set(4 + row, {matrix[0][row], matrix[1][row], matrix[2][row], matrix[3][row]});
  shader::VertexLanes v;
  for (int i = 0; i < 2; ++i) {
    set_lane(v.input[0], i, corners[i].position);
    set_lane(v.input[1], i, corners[i].texcoord);
    set_lane(v.input[2], i, corners[i].color);
  }
  v.count = 2;
  vs->run_vertices(vk.reg, v);
  float sx[2], sy[2];
  for (int i = 0; i < 2; ++i) {
    float w = v.position.c[3][i];
    sx[i] = (1.0f + v.position.c[0][i] / w) * float(target.w) / 2.0f;
    sy[i] = (1.0f - v.position.c[1][i] / w) * float(target.h) / 2.0f;
  }
  shader::PixelContext context;
  context.constants = pixel_constants.reg;
  context.sampler = sampler;
  for (int qy = 0; qy < target.h; qy += 2) {
    for (int qx = 0; qx < target.w; qx += 4) {
      shader::PixelLanes p;
      p.live = 0;
      for (int l = 0; l < shader::kLanes; ++l) {
        int x = qx + (l & 1) + (l >> 2) * 2, y = qy + ((l >> 1) & 1);
        float fx = (float(x) + 0.5f - sx[0]) / (sx[1] - sx[0]), fy = (float(y) + 0.5f - sy[0]) / (sy[1] - sy[0]);
        if (fx >= 0 && fx < 1 && fy >= 0 && fy < 1 && x < target.w && y < target.h) p.live |= 1u << l;
        for (int c = 0; c < 4; ++c) {
          p.texcoord[0].c[c][l] = v.texcoord[0].c[c][0] + (v.texcoord[0].c[c][1] - v.texcoord[0].c[c][0]) * (c == 1 ? fy : fx);
          p.color[0].c[c][l] = v.color[0].c[c][0];
        }
        p.depth[l] = 0.5f;
      }
      ps->run_pixels(context, p);
      for (int l = 0; l < shader::kLanes; ++l) {
        if (!(p.live & ~p.killed & (1u << l))) continue;
        int x = qx + (l & 1) + (l >> 2) * 2, y = qy + ((l >> 1) & 1);
        target.pixels[size_t(y * target.w + x)] = to_argb(p.out_color, l);
      }
    }
  }
}

const float kIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

TEST(SmallTarget, TransformedRectangleWithTexture) {
  // Scale by 0.5 and move right by 0.5: the full-screen rectangle lands on columns 4-7 and
  // rows 2-5 of an 8 x 8 target.
  const float m[4][4] = {{0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 1, 0}, {0.5f, 0, 0, 1}};
  const Corner corners[2] = {{{-1, 1, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}}, {{1, -1, 0, 1}, {1, 1, 0, 1}, {1, 1, 1, 1}}};
  TextureImage texture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  Target target(8, 8);
  Constants pk;
  draw(target, m, corners, "ps_1_1\ntex t0\nmul r0, t0, v0\n", &texture, pk);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint32_t want = kClear;
      if (x >= 4 && y >= 2 && y < 6) {
        const uint32_t quadrant[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
        want = quadrant[(y >= 4 ? 2 : 0) + (x >= 6 ? 1 : 0)];
      }
      EXPECT_EQ(target.pixels[size_t(y * 8 + x)], want) << x << "," << y;
    }
}

TEST(SmallTarget, TexkillCndAndCmp) {
  const Corner corners[2] = {{{-1, 1, 0, 1}, {-0.5f, -0.5f, -0.5f, 1}, {0.25f, 0.5f, 0.75f, 1}},
                             {{1, -1, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.25f, 0.5f, 0.75f, 1}}};
  Constants pk;
  pk.set(0, {1, 0, 0, 1});
  pk.set(1, {0, 0, 1, 1});
  pk.set(2, {0.5f, 0.5f, 0.5f, 0.5f});
  struct Case {
    const char* text;
    uint32_t left, right, top, bottom;  // expected colour by half (left/right across x, top/bottom across y)
    bool by_x;
  };
  // u and w run -0.5 .. 0.5 across x, v across y.
  const Case cases[] = {
      {"ps_1_1\ntexkill t0\nmov r0, v0\n", 0, 0, 0, 0, false},
      {"ps_1_4\ntexcrd r1.rgb, t0\ncmp r0, r1.r, c0, c1\n", 0xFF0000FF, 0xFFFF0000, 0, 0, true},
      {"ps_1_4\ntexcrd r1.rgb, t0\nadd r1, r1, c2\ncnd r0, r1.g, c0, c1\n", 0, 0, 0xFF0000FF, 0xFFFF0000, false},
      {"ps_1_1\ntexcoord t0\nadd r0.a, t0.b, c2\ncnd r0, r0.a, c0, c1\n", 0xFF0000FF, 0xFFFF0000, 0, 0, true},
  };
  for (const Case& c : cases) {
    Target target(4, 4);
    draw(target, kIdentity, corners, c.text, nullptr, pk);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        uint32_t got = target.pixels[size_t(y * 4 + x)];
        uint32_t want;
        if (c.left == 0 && c.top == 0) {
          // texkill: u, v < 0 on the left columns and top rows; only the bottom-right quarter stays.
          want = x >= 2 && y >= 2 ? 0xFF4080BF : kClear;
        } else if (c.by_x) {
          want = x < 2 ? c.left : c.right;
        } else {
          want = y < 2 ? c.top : c.bottom;
        }
        EXPECT_EQ(got, want) << c.text << " at " << x << "," << y << std::hex << " got 0x" << got;
      }
  }
}

}  // namespace
}  // namespace shader_test
