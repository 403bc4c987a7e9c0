#include "scene/scene.h"

#include <new>

#include "lightbake/light_baker.h"
#include "pack/data_pack.h"
#include "pack/pack_alloc.h"
#include "pack/pack_error.h"
#include "scene/scene_load_observer.h"
#include "scene/scene_tables.h"
#include "scene/scratch.h"

namespace {

constexpr uint32_t kTypes[] = {1, 1, 23};
constexpr uint32_t kStreams[] = {96, 97, 87};

uint32_t scene_number(const Scene* scene) { return static_cast<uint32_t>(scene - g_scene_tables.get().scenes); }

// Where a loaded object lies: its scene, its place there and its registry index.
struct ObjectPlace {
  uint32_t scene;
  uint32_t index;
  uint32_t registry_index;
};

ObjectPlace locate(const SceneObject* object) {
  const SceneTables t = g_scene_tables.get();
  uint32_t registered = 0;
  for (uint32_t s = 0; s < t.scene_count; ++s) {
    const Scene& candidate = t.scenes[s];
    if (object >= candidate.objects && object < candidate.objects + candidate.object_count) {
      const uint32_t index = static_cast<uint32_t>(object - candidate.objects);
      return {s, index, registered + index};
    }
    registered += candidate.object_count;
  }
  return {0, 0, 0};
}

// The walks show an object's content, then visit that content's children; a content met
// again below itself would make them endless. A depth-first search over the contents
// finds such a cycle, each content explored once.
enum : uint8_t { NOT_MET, ON_THE_WAY, EXPLORED };

void check_no_cycle(SceneObject* object, uint8_t* state) {
  SceneObject* c = object->content();
  uint8_t& s = state[locate(c).registry_index];
  if (s == EXPLORED) return;
  if (s == ON_THE_WAY) {
    const ObjectPlace at = locate(object);
    pack_fail(0, "scene %u, object %u: its parents and references lead back to itself", at.scene, at.index);
  }
  s = ON_THE_WAY;
  for (uint32_t i = 0; i < c->child_count; ++i) check_no_cycle(c->children[i], state);
  s = EXPLORED;
}

// The meshes the walk from `object` meets, counted up to just beyond `limit`.
uint64_t count_instances(SceneObject* object, uint64_t counted, uint64_t limit) {
  SceneObject* c = object->content();
  counted += c->mesh_count;
  for (uint32_t i = 0; i < c->child_count && counted <= limit; ++i) {
    counted = count_instances(c->children[i], counted, limit);
  }
  return counted;
}

}  // namespace

const FieldDescriptor SCENE_FIELDS = {kTypes, kStreams, 3};

void Scene::load() {
  read_fields(SCENE_FIELDS, this);
  if (object_count > OBJECT_REGISTRY_CAPACITY) {
    pack_fail(96, "%u objects exceed the %u of the object registry", object_count, OBJECT_REGISTRY_CAPACITY);
  }
  objects = static_cast<SceneObject*>(pack_alloc(uint64_t{object_count} * sizeof(SceneObject), 16, 96));
  for (uint32_t i = 0; i < object_count; ++i) objects[i].load();
  // Every mesh reads a position of 12 bytes from stream 5.
  if (mesh_count > static_cast<size_t>(g_pack_end - g_pack_cursor[5]) / 12) {
    pack_fail(97, "%u meshes are more than the pack holds", mesh_count);
  }
  meshes = static_cast<Mesh*>(pack_alloc(uint64_t{mesh_count} * sizeof(Mesh), 16, 97));
  for (uint32_t i = 0; i < mesh_count; ++i) new (&meshes[i]) Mesh();
  mark_scene_load_stage(SceneLoadStage::Meshes, true);
  for (uint32_t i = 0; i < mesh_count; ++i) meshes[i].load();
  mark_scene_load_stage(SceneLoadStage::Meshes, false);
  link();

  // A cycle runs through an object of this scene: the links it added are the new ones.
  Scratch scratch;
  uint8_t* state = scratch.take_zeroed<uint8_t>(*g_scene_tables.get().object_registry_count);
  for (uint32_t i = 0; i < object_count; ++i) check_no_cycle(&objects[i], state);

  instance_count = 0;
  const Environment* env = environment.get();
  if (env->enable == 0) return;
  mark_scene_load_stage(SceneLoadStage::Bake, true);
  bake_instances();
  light_grid.allocate(env->grid_count[0], env->grid_count[1], env->grid_count[2]);
  light_grid.centre = env->grid_centre;
  light_grid.half_size = env->grid_half_size;
  // A sky that is not a plain texture (a render target's) cannot be read: the sky is white.
  LightBaker baker;
  baker.bake(instances, instance_count, env->samples, env->radius, env->resolution, env->centre,
             dynamic_cast<Texture*>(env->sky.get()), env->intensity, env->contrast, &light_grid);
  mark_scene_load_stage(SceneLoadStage::Bake, false);
}

void Scene::link() {
  root_count = 0;
  for (uint32_t i = 0; i < object_count; ++i) {
    SceneObject* o = &objects[i];
    if (SceneObject* p = o->parent) {
      if (p->child_count == OBJECT_CHILD_CAPACITY) {
        pack_fail(0, "scene %u, object %u: its parent already holds %u children", scene_number(this), i,
                  OBJECT_CHILD_CAPACITY);
      }
      p->children[p->child_count++] = o;
    } else {
      if (root_count == SCENE_ROOT_CAPACITY) {
        pack_fail(0, "scene %u, object %u: more than %u root objects", scene_number(this), i, SCENE_ROOT_CAPACITY);
      }
      roots[root_count++] = o;
    }
  }
  for (uint32_t i = 0; i < mesh_count; ++i) {
    Mesh* m = &meshes[i];
    SceneObject* owner = m->owner;
    if (!owner) continue;
    if (owner->mesh_count == OBJECT_MESH_CAPACITY) {
      pack_fail(0, "scene %u, mesh %u: its owner already holds %u meshes", scene_number(this), i,
                OBJECT_MESH_CAPACITY);
    }
    owner->meshes[owner->mesh_count++] = m;
  }
}

void Scene::bake_instances() {
  // The copies are counted first and given a block of their number: a Geometry is large.
  uint64_t count = 0;
  for (uint32_t i = 0; i < root_count && count <= SCENE_INSTANCE_CAPACITY; ++i) {
    count = count_instances(roots[i], count, SCENE_INSTANCE_CAPACITY);
  }
  if (count > SCENE_INSTANCE_CAPACITY) {
    pack_fail(96, "scene %u flattens into more than %u instance copies", scene_number(this), SCENE_INSTANCE_CAPACITY);
  }
  instances = static_cast<Geometry*>(pack_alloc(count * sizeof(Geometry), 16, 96));
  instance_count = 0;
  Matrix4 identity;
  identity.set_identity();
  for (uint32_t i = 0; i < root_count; ++i) bake_object(roots[i], identity);
}

void Scene::bake_object(SceneObject* object, const Matrix4& parent_world) {
  Matrix4 world;
  object->local.multiply(&world, parent_world);
  SceneObject* c = object->content();
  for (uint32_t i = 0; i < c->mesh_count; ++i) {
    Geometry& source = c->meshes[i]->geometry;
    Geometry& copy = instances[instance_count++];
    source.clone_into(&copy);
    source.matrix.multiply(&copy.matrix, world);
  }
  for (uint32_t i = 0; i < c->child_count; ++i) bake_object(c->children[i], world);
}

void Scene::render(RenderContext* ctx, const Matrix4& transform) {
  if (instance_count > 0) {
    for (uint32_t i = 0; i < instance_count; ++i) {
      Geometry& g = instances[i];
      Matrix4 world;
      g.render(ctx, *g.matrix.multiply(&world, transform), true);
    }
    return;
  }
  for (uint32_t i = 0; i < root_count; ++i) roots[i]->render(ctx, transform);
}
