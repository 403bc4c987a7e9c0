/*
 * Production text goes through the parser and then by one of two routes. Well-formed text becomes
 * a description that the fixture loads as a pack, and the resulting scene is checked field by
 * field against the numbers in the text. Malformed text has to stop in the parser with an exact
 * message, so that test needs neither pack nor device.
 */
#include <gtest/gtest.h>

#include "scene_fixtures.h"
#include "tools/packwriter/production_source.h"

using namespace packwriter;

namespace {

// Parents, mesh owners, surfaces and materials count from one here, with 0 for none: the child's
// parent 1 is objects[0]. The number after "scene" is an environment index and counts from zero.
const char* const kSource = R"(
material
end
surface 0 0 0 1 0
scene 0
# a root, and a child turned half about Y with a second transform given
object : 0 | 0 | 1.0 2.0 3.0 | 1.0 1.0 1.0 | 0.0 0.0 0.0 1.0
object : 1 | 0 | 0.0 1.0 0.0 | 0.5 0.5 0.5 | 0.0 1.0 0.0 0.0 | 4.0 5.0 6.0 | 1.0 1.0 1.0 | 0.0 0.0 0.0 1.0
mesh 1 1 : 0.0 0.0 0.0 | 1.0 1.0 1.0 | 0.0 0.5 0.0 | 3
modifier 11 : 0.7
modifier 15
submesh : 0 | 8 | 0.25 0.5 | 2.0 3.0 | 0.0 0.0 0.0 | 0.0 0.0 0.0 | 1
submesh : 1 | 4 | 0.0 0.0 | 1.0 1.0 | 0.0 1.0 0.0 | 2.0 0.1 2.0 | 1
mesh 2 11 : 0.0 0.0 0.0 | 1.0 1.0 1.0 | 0.0 0.0 0.0 | 1
)";

ProductionDesc parsed(const char* source) {
  ProductionDesc desc = parse_production(source, {});
  // The text defines no environment, yet its scene names index 0, so one is added before loading.
  // Its first word is 0, as in the scene that the load tests expect to stay unflattened.
  desc.environments = {{word(0), word(0), word(16), real(2), reals({0, 0, 0}), real(1), real(1), word(1), word(1),
                        word(1), reals({0, 0, 0}), reals({1, 1, 1}), word(0)}};
  return desc;
}

// The text's records load as written: object fields, mesh transforms, the primitive's and
// modifiers' parameters in their streams, and the submesh records field by field.
TEST_F(SceneTest, SourceLinesLoadAsTheRecordsTheyDescribe) {
  load(parsed(kSource));
  // A field read twice, skipped or taken from the wrong stream leaves some cursor off its end,
  // even if the values checked below happen to match.
  for (uint32_t s = 0; s <= 97; ++s) EXPECT_EQ(g_pack_cursor[s], pack_byte(stream_end(s))) << "stream " << s;
  Project& p = *project_;
  ASSERT_EQ(p.scene_count, 1u);
  Scene& scene = p.scenes[0];
  ASSERT_EQ(scene.object_count, 2u);
  const SceneObject& child = scene.objects[1];
  EXPECT_EQ(child.parent, &scene.objects[0]);
  EXPECT_EQ(child.position.y, 1.0f);
  EXPECT_EQ(child.scale.z, 0.5f);
  EXPECT_EQ(child.rotation.y, 1.0f);
  EXPECT_EQ(child.second_position.z, 6.0f);
  EXPECT_EQ(scene.objects[0].second_scale.x, 0.0f) << "a missing second transform is zeros";
  EXPECT_EQ(scene.objects[0].position.z, 3.0f);

  ASSERT_EQ(scene.mesh_count, 2u);
  const Mesh& box = scene.meshes[0];
  EXPECT_EQ(box.owner, &scene.objects[0]);
  EXPECT_EQ(box.kind, 1u);
  EXPECT_EQ(box.rotation.y, 0.5f);
  EXPECT_EQ(box.modifier_count, 2u);
  // Three segments per side, six sides, two faces per square.
  EXPECT_EQ(box.geometry.face_count, 3u * 3 * 6 * 2);
  ASSERT_EQ(box.submesh_count, 2u);
  const Submesh& first = box.geometry.submeshes[0];
  EXPECT_EQ(first.uv_mode, 8u);
  EXPECT_EQ(first.uv_offset[0], 0.25f);
  EXPECT_EQ(first.uv_offset[1], 0.5f);
  EXPECT_EQ(first.uv_scale[0], 2.0f);
  EXPECT_EQ(first.uv_scale[1], 3.0f);
  // Two steps lead here: the submesh names surface 1, and the fourth word of that surface names
  // material 1, which is materials[0].
  EXPECT_EQ(first.material, &p.materials[0]);
  const Submesh& second = box.geometry.submeshes[1];
  EXPECT_EQ(second.selector, 1u);
  EXPECT_EQ(second.uv_mode, 4u);
  EXPECT_EQ(second.box_centre.y, 1.0f);
  EXPECT_EQ(second.box_half_size.y, 0.1f);
  EXPECT_EQ(second.surface.get(), &p.surfaces[0]);
  // The flipped box's top side is the one inside the second record's box.
  EXPECT_EQ(second.face_count, 3u * 3 * 2);
  // The second record takes its 18 faces from the first, which had all 108, leaving 90. Its box
  // spans y 0.9 to 1.1, so wall faces, which also have corners at y 1/3 or lower, stay behind.
  EXPECT_EQ(first.face_count, box.geometry.face_count - second.face_count);

  // The parameter 1 of this kind 11 mesh is a scene number counted from one, so the mesh names the
  // scene that holds it.
  EXPECT_EQ(scene.meshes[1].scene, &scene);
  EXPECT_EQ(scene.meshes[1].owner, &scene.objects[1]);
}

TEST(SceneSource, MalformedLinesNameTheirLine) {
  struct Case {
    const char* source;
    const char* message;
  };
  // The cases for later lines use kind 10 because it takes no parameter: three fields complete the
  // mesh, and only the line after it fails.
  const Case cases[] = {
      {"object : 0 | 0 | 0.0 0.0 0.0 | 1.0 1.0 1.0 | 0.0 0.0 0.0 1.0\n", "line 1: an object before any scene"},
      {"scene 0\nobject : 0 | 0 | 0.0 0.0 0.0\n", "line 2: an object takes 8 fields, not 3"},
      {"scene 0\nmodifier 1 : 2\n", "line 2: a modifier before any mesh of its scene"},
      {"scene 0\nmesh 0 1 : 0.0 0.0 0.0 | 1.0 1.0 1.0 | 0.0 0.0 0.0\n",
       "line 2: a mesh of this kind takes 4 fields, not 3"},
      {"scene 0\nmesh 0 14 : 0.0 0.0 0.0 | 1.0 1.0 1.0 | 0.0 0.0 0.0\n", "line 2: unknown primitive kind 14"},
      {"scene 0\nmesh 0 10 : 0.0 0.0 0.0 | 1.0 1.0 1.0 | 0.0 0.0 0.0\nmodifier 17\n",
       "line 3: unknown modifier kind 17"},
      {"scene 0\nmesh 0 10 : 0.0 0.0 0.0 | 1.0 1.0 1.0 | 0.0 0.0 0.0\nsubmesh : 0 | 8 | 0.0 | 1.0 1.0 | 0.0 0.0 0.0 | "
       "0.0 0.0 0.0 | 1\n",
       "line 3: a submesh's offset and scale take u and v"},
      {"scene -1\n", "line 1: not a count or index: -1"},
  };
  for (const Case& c : cases) {
    try {
      parse_production(c.source, {});
      ADD_FAILURE() << "accepted: " << c.source;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
