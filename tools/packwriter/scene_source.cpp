/*
 * Reads the lines that build scenes: each scene line opens a scene, objects and meshes go to the
 * newest scene, and modifiers and submeshes to that scene's newest mesh. SceneSource keeps no
 * state of its own, since the last elements in the ProductionDesc serve as the current scene and
 * mesh. A record is checked in full before it is appended, so a line that throws leaves the
 * production as it was.
 */
#include "tools/packwriter/scene_source.h"

#include <cstdlib>
#include <stdexcept>

#include "modeling/mesh_param_types.h"
#include "scene/mesh.h"
#include "scene/scene_object.h"
#include "tools/packwriter/mesh_kind_names.h"
#include "tools/packwriter/production_source.h"

namespace packwriter {
namespace {

// Stricter than the render lines' reader: a negative number is refused instead of wrapping to a
// large index.
uint32_t number(const std::string& t) {
  char* end = nullptr;
  long long v = std::strtoll(t.c_str(), &end, 0);
  if (t.empty() || *end || v < 0 || v > 0xFFFFFFFFLL) throw std::runtime_error("not a count or index: " + t);
  return static_cast<uint32_t>(v);
}

SceneDesc& current_scene(ProductionDesc& p, const char* what) {
  if (p.scenes.empty()) throw std::runtime_error(std::string(what) + " before any scene");
  return p.scenes.back();
}

// Looks only in the newest scene, so a modifier right after a scene line throws even if an earlier
// scene has meshes.
MeshDesc& current_mesh(ProductionDesc& p, const char* what) {
  SceneDesc& s = current_scene(p, what);
  if (s.meshes.empty()) throw std::runtime_error(std::string(what) + " before any mesh of its scene");
  return s.meshes.back();
}

void expect_fields(const std::vector<Value>& fields, size_t count, const char* what) {
  if (fields.size() != count) {
    throw std::runtime_error(std::string(what) + " takes " + std::to_string(count) + " fields, not " +
                             std::to_string(fields.size()));
  }
}

}  // namespace

bool SceneSource::line(const std::vector<std::string>& t, const std::string& body, ProductionDesc& p) {
  const std::string& what = t[0];
  if (what == "scene" && t.size() == 2) {
    SceneDesc s;
    s.environment = number(t[1]);
    p.scenes.push_back(std::move(s));
  } else if (what == "object" && t.size() == 1) {
    std::vector<Value> fields = parse_fields(body);
    // The short form gets a zero position, scale and rotation, which brings it from 5 fields to 8.
    // A count of 6 or 7 is not filled up and fails the check below.
    if (fields.size() == 5) {
      fields.insert(fields.end(), {reals({0, 0, 0}), reals({0, 0, 0}), reals({0, 0, 0, 0})});
    }
    expect_fields(fields, SCENE_OBJECT_FIELDS.count, "an object");
    current_scene(p, "an object").objects.push_back(std::move(fields));
  } else if (what == "mesh" && t.size() == 3) {
    MeshDesc m;
    m.owner_index = number(t[1]);
    m.kind = primitive_kind(t[2]);
    std::vector<Value> fields = parse_fields(body);
    const size_t params = g_primitive_param_types[m.kind].count;
    // The first 3 fields are the transform, so a kind with 4 parameters takes 7. The check must
    // precede the two assigns, which assume that at least 3 fields exist.
    expect_fields(fields, 3 + params, "a mesh of this kind");
    m.transform.assign(fields.begin(), fields.begin() + 3);
    m.params.assign(fields.begin() + 3, fields.end());
    current_scene(p, "a mesh").meshes.push_back(std::move(m));
  } else if (what == "modifier" && t.size() == 2) {
    ModifierDesc mod;
    mod.kind = modifier_kind(t[1]);
    mod.params = parse_fields(body);
    expect_fields(mod.params, g_modifier_param_types[mod.kind].count, "a modifier of this kind");
    current_mesh(p, "a modifier").modifiers.push_back(std::move(mod));
  } else if (what == "submesh" && t.size() == 1) {
    const std::vector<Value> fields = parse_fields(body);
    expect_fields(fields, 7, "a submesh");
    // The offset and scale are two fields each in the pack.
    for (size_t pair : {2u, 3u}) {
      // Checked before words[0] and words[1] are read below.
      if (fields[pair].words.size() != 2) throw std::runtime_error("a submesh's offset and scale take u and v");
    }
    // Splitting the two pairs turns 7 fields into 9 values: an offset of "0.5 0.25" becomes one
    // value for u and one for v.
    std::vector<Value> record = {fields[0],
                                 fields[1],
                                 word(fields[2].words[0]),
                                 word(fields[2].words[1]),
                                 word(fields[3].words[0]),
                                 word(fields[3].words[1]),
                                 fields[4],
                                 fields[5],
                                 fields[6]};
    current_mesh(p, "a submesh").submeshes.push_back(std::move(record));
  } else {
    return false;
  }
  return true;
}

}  // namespace packwriter
