/*
 * Checks the renderer's mesh: the vertex layout, the declaration, the vertex and index buffers,
 * and what a draw leaves in the context and on the device. The fixture keeps the vertex buffers
 * that the meshes point at and releases them at teardown, while a test itself releases the
 * declaration of each mesh it sets up. Some tests draw and then ask the device or the context what
 * was set, and one reads pixels back from the 16 x 16 frame. The last two tests work on the
 * buffers without a mesh, first with valid sizes and then with sizes of zero.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <deque>
#include <cstring>

#include "render/index_buffer.h"
#include "render/render_context.h"
#include "render/render_mesh.h"
#include "render/vertex.h"
#include "render/vertex_buffer.h"
#include "render_test_support.h"

namespace {

using render_test::DeviceTest;

// The offsets follow from the sizes packed in order: 12 bytes of position, 12 of normal, 4 of
// colour and 8 of uv0 put uvw1 at 36, and its 12 bytes put uvw2 at 48. A fixed-function vertex
// format fixes this order, so a member that is moved or padded must stop the build.
static_assert(offsetof(Vertex, normal) == 12 && offsetof(Vertex, diffuse) == 24 && offsetof(Vertex, uv0) == 28 &&
              offsetof(Vertex, uvw1) == 36 && offsetof(Vertex, uvw2) == 48);

class RenderMeshTest : public DeviceTest {
 protected:
  void TearDown() override {
    // The buffers go first, because the base teardown releases the device they were made on.
    for (VertexBuffer& b : buffers_) b.release();
    DeviceTest::TearDown();
  }
  // A mesh of one position stream of `vertices` vertices and `indices` indices 0, 1, 2, 0, 1, 2, ...
  void make(RenderMesh& mesh, uint32_t vertices, uint32_t indices) {
    mesh.init(indices);
    VertexBuffer& b = buffers_.emplace_back();
    ASSERT_TRUE(b.create(vertices, 12, D3DPOOL_MANAGED, 0, 0));
    mesh.streams[0] = &b;
    mesh.stream_count = 1;
    // A mesh set up with no indices has no index buffer, so there is nothing to fill.
    if (!mesh.index_buffer) return;
    auto* idx = static_cast<uint32_t*>(mesh.index_buffer->lock(0, 0, 0));
    ASSERT_NE(idx, nullptr);
    // The remainder keeps each index below 3, so a mesh of three vertices is enough for any index
    // count.
    for (uint32_t i = 0; i < indices; ++i) idx[i] = i % 3;
    mesh.index_buffer->unlock();
  }
  std::deque<VertexBuffer> buffers_;  // stable addresses: meshes point at them
  RenderContext ctx_;
};

TEST_F(RenderMeshTest, AFreshVertexIsAllZero) {
  Vertex v;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&v);
  for (size_t i = 0; i < sizeof v; ++i) EXPECT_EQ(bytes[i], 0) << i;
}

TEST_F(RenderMeshTest, ResetMakesTheSixStreamDeclaration) {
  // A newly constructed mesh has neither a declaration nor an index buffer; the declaration
  // appears with reset().
  RenderMesh mesh;
  EXPECT_EQ(mesh.declaration, nullptr);
  EXPECT_EQ(mesh.index_buffer, nullptr);
  mesh.reset();
  EXPECT_EQ(mesh.texture_coordinates.x, 1.0f);
  EXPECT_EQ(mesh.texture_coordinates.y, 1.0f);
  EXPECT_EQ(mesh.texture_coordinates.z, 0.0f);
  EXPECT_EQ(mesh.texture_coordinates.w, 0.0f);
  ASSERT_NE(mesh.declaration, nullptr);
  D3DVERTEXELEMENT9 e[MAXD3DDECLLENGTH];
  // On return n is the number of elements, with the end marker counted: six streams and the marker
  // give 7.
  UINT n = MAXD3DDECLLENGTH;
  ASSERT_EQ(mesh.declaration->GetDeclaration(e, &n), D3D_OK);
  ASSERT_EQ(n, 7u);
  const struct {
    BYTE type, usage, index;
  } expected[] = {{D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0}, {D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0},
                  {D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0},  {D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0},
                  {D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 1}, {D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 2}};
  for (UINT i = 0; i < 6; ++i) {
    // Each element sits at offset 0 of a stream of its own, so the element number is also the
    // stream number.
    EXPECT_EQ(e[i].Stream, i);
    EXPECT_EQ(e[i].Offset, 0);
    EXPECT_EQ(e[i].Type, expected[i].type) << i;
    EXPECT_EQ(e[i].Method, D3DDECLMETHOD_DEFAULT) << i;
    EXPECT_EQ(e[i].Usage, expected[i].usage) << i;
    EXPECT_EQ(e[i].UsageIndex, expected[i].index) << i;
  }
  // Stream 0xFF is how Direct3D marks the end of a declaration.
  EXPECT_EQ(e[6].Stream, 0xFF);
  mesh.declaration->Release();
}

TEST_F(RenderMeshTest, WithoutIndicesADrawChangesNothing) {
  RenderMesh mesh;
  mesh.init(0);
  EXPECT_EQ(mesh.index_buffer, nullptr);
  ctx_.reset();
  RenderContext before = ctx_;
  Matrix4 world;
  world.set_identity();
  // A translation that the reset context does not have, so a draw that stored its world matrix
  // would show up in the byte comparison below.
  world.m[3][0] = 5;
  mesh.draw(&g_builtin_materials[0], &ctx_, world);
  EXPECT_EQ(std::memcmp(&before, &ctx_, sizeof ctx_), 0);
  // The fixture cleared this global before the test, so it is still null only if nothing on the
  // way made the default texture.
  EXPECT_EQ(g_default_texture, nullptr) << "not even the material was applied";
  mesh.declaration->Release();
}

TEST_F(RenderMeshTest, DrawWritesTheContextAndDrawsWholeTriangles) {
  Texture a, b, c, d;
  RenderMesh mesh;
  // Ten indices are three triangles and one index over; the draw has to accept a count that is not
  // a multiple of three.
  make(mesh, 3, 10);
  mesh.textures[0] = &a;
  mesh.textures[1] = &b;
  mesh.textures[2] = &c;
  mesh.texture_coordinates = Vector4(2, 2, 0.5f, 0);
  ctx_.reset();
  ctx_.mesh_texture_word(6) = &d;  // the fourth reference is none: the draw clears it
  Matrix4 world;
  world.set_identity();
  world.m[3][1] = 2;
  mesh.draw(&g_builtin_materials[0], &ctx_, world);
  EXPECT_EQ(std::memcmp(&ctx_.world, &world, sizeof world), 0);
  // The mesh's texture references are not numbered like the sources a material picks from: 0, 1, 2
  // and 3 land in sources 1, 2, 9 and 6.
  EXPECT_EQ(ctx_.source_texture(1), &a);
  EXPECT_EQ(ctx_.source_texture(2), &b);
  EXPECT_EQ(ctx_.source_texture(9), &c);
  EXPECT_EQ(ctx_.source_texture(6), nullptr);
  EXPECT_EQ(ctx_.texture_coordinates.x, 2.0f);
  EXPECT_EQ(ctx_.texture_coordinates.z, 0.5f);

  IDirect3DVertexDeclaration9* decl = nullptr;
  g_device->GetVertexDeclaration(&decl);
  EXPECT_EQ(decl, mesh.declaration);
  // The device's Get calls add a reference, so each pointer is given back once it has been
  // compared.
  decl->Release();
  IDirect3DVertexBuffer9* stream = nullptr;
  // The offset starts at 1 so that the expected 0 can only come from the device.
  UINT offset = 1, stride = 0;
  g_device->GetStreamSource(0, &stream, &offset, &stride);
  EXPECT_EQ(stream, buffers_[0].buffer);
  EXPECT_EQ(offset, 0u);
  EXPECT_EQ(stride, 12u);
  stream->Release();
  IDirect3DIndexBuffer9* indices = nullptr;
  g_device->GetIndices(&indices);
  EXPECT_EQ(indices, mesh.index_buffer->buffer);
  indices->Release();
  mesh.declaration->Release();
}

// Three triangles in three corners of clip space, each its own colour; a tenth index is
// left over. Drawing a fourth triangle would read past the ten indices, which the device
// refuses, and nothing would show.
TEST_F(RenderMeshTest, WholeTrianglesOfTheIndicesAreDrawn) {
  const float corners[3][2] = {{-1, 1}, {1, 1}, {-1, -1}};
  const uint32_t colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  std::vector<Vector3> positions;
  std::vector<uint32_t> diffuse;
  for (int t = 0; t < 3; ++t) {
    float x = corners[t][0], y = corners[t][1];
    for (const auto& d : {std::array<float, 2>{0, 0}, std::array<float, 2>{0.5f, 0}, std::array<float, 2>{0, 0.5f}}) {
      // The offsets point towards the middle of the screen from whichever corner is being built.
      // For the top right corner (1, 1) the points are (1, 1), (0.5, 1) and (1, 0.5).
      positions.emplace_back(x + (x < 0 ? d[0] : -d[0]), y + (y < 0 ? d[1] : -d[1]), 0.5f);
      diffuse.push_back(colours[t]);
    }
  }
  for (uint32_t index_count : {9u, 10u}) {
    SCOPED_TRACE(index_count);
    RenderMesh mesh;
    make(mesh, 9, index_count);
    auto* idx = static_cast<uint32_t*>(mesh.index_buffer->lock(0, 0, 0));
    // Replaces the 0, 1, 2 pattern of make() so that the three triangles use nine different
    // vertices. With ten indices the last one is 9 % 9 = 0, a valid vertex but no whole triangle.
    for (uint32_t i = 0; i < index_count; ++i) idx[i] = i % 9;
    mesh.index_buffer->unlock();
    std::memcpy(mesh.streams[0]->lock(0, 0, 0), positions.data(), 9 * 12);
    mesh.streams[0]->unlock();
    // Adding to the deque leaves the position buffer where it is, so mesh.streams[0] stays valid.
    VertexBuffer& colour = buffers_.emplace_back();
    ASSERT_TRUE(colour.create(9, 4, D3DPOOL_MANAGED, 0, 0));
    std::memcpy(colour.lock(0, 0, 0), diffuse.data(), 9 * 4);
    colour.unlock();
    // Every element of the declaration needs its stream: the positions stand in for the rest.
    for (uint32_t st : {STREAM_NORMAL, STREAM_UV0, STREAM_UVW1, STREAM_UVW2}) mesh.streams[st] = mesh.streams[0];
    mesh.streams[STREAM_COLOUR] = &colour;
    mesh.stream_count = 6;
    Material flat;
    // Mirroring the corners turns the winding round: the top left triangle runs clockwise, the
    // other two the opposite way. With culling on, some of them would vanish.
    flat.render_states[0] = {D3DRS_CULLMODE, D3DCULL_NONE};
    flat.render_states[1] = {D3DRS_LIGHTING, FALSE};
    flat.render_state_count = 2;
    ctx_.reset();
    Matrix4 identity;
    identity.set_identity();
    g_device->BeginScene();
    g_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    mesh.draw(&flat, &ctx_, identity);
    g_device->EndScene();
    std::vector<uint32_t> frame = back_buffer();
    // Pixels lie row by row, 16 to a row, so the corners are 0, 15, 15 * 16 = 240 and 255. The
    // mask drops the top byte, which is not part of the colour.
    EXPECT_EQ(frame[0] & 0xFFFFFF, 0xFF0000u);         // top left
    EXPECT_EQ(frame[15] & 0xFFFFFF, 0x00FF00u);        // top right
    EXPECT_EQ(frame[15 * 16] & 0xFFFFFF, 0x0000FFu);   // bottom left
    EXPECT_EQ(frame[16 * 16 - 1] & 0xFFFFFF, 0u);      // nothing in the fourth corner
    mesh.declaration->Release();
    mesh.index_buffer->buffer->Release();
  }
}

TEST_F(RenderMeshTest, BufferLocksCountVerticesOrBytesAndZeroMeansAll) {
  VertexBuffer& vb = buffers_.emplace_back();
  ASSERT_TRUE(vb.create(10, 60, D3DPOOL_MANAGED, D3DUSAGE_WRITEONLY, VERTEX_FVF));
  EXPECT_EQ(vb.count, 10u);
  EXPECT_EQ(vb.stride, 60u);
  EXPECT_EQ(vb.fvf, VERTEX_FVF);
  auto* whole = static_cast<uint8_t*>(vb.lock(0, 0, 0));
  ASSERT_NE(whole, nullptr);
  // Ten vertices of 60 bytes make 600 bytes; a lock with zero offset and zero count has to reach
  // them all.
  for (int i = 0; i < 600; ++i) EXPECT_EQ(whole[i], 0) << "new buffers start zero-filled";
  vb.unlock();
  // The offset is in bytes: 120 is the start of vertex 2 at a stride of 60.
  auto* part = static_cast<uint8_t*>(vb.lock(0, 120, 5));
  EXPECT_EQ(part, whole + 120);
  vb.unlock();
  IndexBuffer ib;
  ASSERT_TRUE(ib.create(6, D3DPOOL_MANAGED, 0));
  // Six indices of 4 bytes each, which is why the tests write them as uint32_t.
  EXPECT_EQ(ib.size, 24u);
  EXPECT_EQ(ib.count, 6u);
  EXPECT_NE(ib.lock(0, 0, 0), nullptr);
  ib.unlock();
  ib.buffer->Release();
}

// A create with a count of zero returns false, shows one message box and leaves the buffer null.
// Lock then gives null and unlock does nothing harmful, so a caller that ignores the result meets
// a null pointer. The boxes are listed as caption and text, which are the same words here, in the
// order of the two failures.
TEST_F(RenderMeshTest, RefusedBuffersShowTheirBoxAndStayNone) {
  VertexBuffer vb;
  EXPECT_FALSE(vb.create(0, 60, D3DPOOL_MANAGED, 0, 0));
  EXPECT_EQ(vb.buffer, nullptr);
  EXPECT_EQ(vb.lock(0, 0, 0), nullptr);
  vb.unlock();
  IndexBuffer ib;
  EXPECT_FALSE(ib.create(0, D3DPOOL_MANAGED, 0));
  EXPECT_EQ(ib.lock(0, 0, 0), nullptr);
  EXPECT_EQ(boxes(), (std::vector<std::string>{"error creating vertex buffer: error creating vertex buffer",
                                               "error creating index buffer: error creating index buffer"}));
}

}  // namespace
