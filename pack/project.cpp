/*
 * Loads a whole production from a pack into a Project. load_project makes the project active and
 * sets the stream positions, then load_resources reads the header counts, allocates the record
 * arrays and loads the records kind by kind. The main timeline and the check for effect list
 * cycles follow. The order of kinds matters twice over: streams only move forward, and reference
 * readers look into the active project's arrays and texture table while records load. Progress
 * goes to the hook if one is set, otherwise to the loading bar.
 */
#include "pack/project.h"

#include <cstring>
#include <new>

#include "app/loading_bar.h"
#include "lightbake/environment.h"
#include "pack/active_project_tables.h"
#include "pack/data_pack.h"
#include "pack/field_readers.h"
#include "pack/pack_alloc.h"
#include "pack/pack_error.h"
#include "pack/reference_readers.h"
#include "render/material.h"
#include "render/render_target.h"
#include "render/stored_texture.h"
#include "render/surface.h"
#include "scene/scene.h"
#include "texgen/texgen.h"
#include "timeline/list_cycle_check.h"

// The embedded pack, when the executable carries one.
extern "C" const uint8_t qv_pack_data[] __attribute__((weak));
// Weak symbols let the program link without an embedded pack; both addresses are then null, and
// g_pack_length becomes 0.
extern "C" const uint8_t qv_pack_data_end[] __attribute__((weak));

Project g_project;
Project* g_active_project = nullptr;

// Whoever names the active project can read references into it, and the records'
// loaders find its tables.
static const bool g_readers_and_tables_installed = (install_reference_readers(), install_active_project_tables(), true);
const uint32_t* g_pack_sizes = reinterpret_cast<const uint32_t*>(qv_pack_data);
size_t g_pack_length =
    qv_pack_data ? static_cast<size_t>(qv_pack_data_end - qv_pack_data) : 0;

static LoadProgressHook g_progress_hook = nullptr;

void set_load_progress_hook(LoadProgressHook hook) { g_progress_hook = hook; }

static void progress(float p) {
  if (g_progress_hook) {
    g_progress_hook(p);
  } else {
    show_load_progress(p);
  }
}

namespace {

// Types and streams pair up by index and follow the first thirteen fields of Project. Entry 8, the
// only type 4, fills the float progress_step: its reader copies the 32 bits unchanged.
constexpr uint32_t kHeaderTypes[] = {1, 1, 1, 1, 1, 1, 1, 1, 4, 1, 1, 1, 1};
constexpr uint32_t kHeaderStreams[] = {289, 290, 291, 292, 293, 294, 296, 297, 295, 98, 99, 202, 203};

// A zero-filled array of `count` records, each constructed in place. Every record of the
// kind reads at least `min_bytes` from `stream`, so a count the stream cannot feed is
// refused before anything is allocated.
template <typename T>
T* alloc_records(uint32_t count, uint32_t stream, uint32_t min_bytes) {
  if (count == 0) return nullptr;
  // Dividing the bytes left avoids an overflowing product: with 10 bytes left and 4 per record, 2
  // records pass and 3 are refused. A `min_bytes` of 0 skips the test, for records that take
  // nothing from the pack.
  if (min_bytes && count > static_cast<size_t>(g_pack_end - g_pack_cursor[stream]) / min_bytes) {
    pack_fail(stream, "a count of %u records is more than the pack holds", count);
  }
  // The product is 64-bit, so a huge count reaches pack_alloc's size limit instead of wrapping to
  // a small block.
  T* records = static_cast<T*>(pack_alloc(uint64_t{count} * sizeof(T), 4, stream));
  for (uint32_t i = 0; i < count; ++i) new (&records[i]) T();
  return records;
}

// The next shader blob of stream 201 in the work buffer. The device finds a token
// stream's end by its end token alone, so a blob must close with one.
const uint32_t* read_shader_blob() {
  // One buffer serves all shaders, so a returned blob must be used before the next call overwrites
  // it.
  alignas(4) static uint8_t blob[SHADER_BLOB_CAPACITY];
  uint32_t length = read_blob(201, blob, SHADER_BLOB_CAPACITY);
  uint32_t last = 0;
  // A length that is not a whole number of 4-byte tokens leaves `last` at 0 and is refused below.
  if (length >= 4 && length % 4 == 0) std::memcpy(&last, blob + length - 4, 4);
  if (last != 0x0000FFFFu) pack_fail(201, "a shader blob of %u bytes does not end with an end token", length);
  return reinterpret_cast<const uint32_t*>(blob);
}

}  // namespace

const FieldDescriptor PROJECT_HEADER_FIELDS = {kHeaderTypes, kHeaderStreams, 13};

void Project::load_resources() {
  float p = 0.0f;
  uint32_t k = 0;
  effect_registry_count = 0;
  object_registry_count = 0;

  read_fields(PROJECT_HEADER_FIELDS, this);

  // All textures share one table.
  if (uint64_t{render_target_count} + texgen_count + stored_texture_count > TEXTURE_TABLE_CAPACITY) {
    // Names the count that first pushes the sum over the limit: 4000 render targets and 200
    // generated textures blame stream 289, while 3000, 1000 and 200 stored ones blame 296.
    uint32_t stream = render_target_count > TEXTURE_TABLE_CAPACITY ? 292
                      : uint64_t{render_target_count} + texgen_count > TEXTURE_TABLE_CAPACITY ? 289
                                                                                            : 296;
    pack_fail(stream, "%u render targets, %u generated and %u stored textures exceed the %u-entry texture table",
              render_target_count, texgen_count, stored_texture_count, TEXTURE_TABLE_CAPACITY);
  }
  if (placeholder_count > PLACEHOLDER_CAPACITY) {
    pack_fail(293, "%u placeholders exceed the %u a production may hold", placeholder_count, PLACEHOLDER_CAPACITY);
  }
  // Both kinds of shader draw on stream 201, so their counts are tested together; each blob takes
  // at least its 4-byte length.
  if (uint64_t{vertex_shader_count} + pixel_shader_count >
      static_cast<size_t>(g_pack_end - g_pack_cursor[201]) / 4) {
    pack_fail(201, "%u vertex and %u pixel shaders are more than the pack holds",
              vertex_shader_count, pixel_shader_count);
  }

  // All arrays exist before the first record loads, so a reference can take the address of a
  // record that is loaded later.
  texgens = alloc_records<TexGen>(texgen_count, 100, 2);
  render_targets = alloc_records<RenderTarget>(render_target_count, 205, 4);
  scenes = alloc_records<Scene>(scene_count, 96, 4);
  surfaces = alloc_records<Surface>(surface_count, 91, 4);
  environments = alloc_records<Environment>(environment_count, 74, 1);
  materials = alloc_records<Material>(material_count, 175, 4);
  effect_lists = alloc_records<EffectList>(effect_list_count, 209, 4);
  placeholders = alloc_records<Placeholder>(placeholder_count, 293, 0);
  stored_textures = alloc_records<StoredTexture>(stored_texture_count, 283, 4);
  music = alloc_records<Music>(music_count, 287, 4);
  vertex_shaders = alloc_records<IDirect3DVertexShader9*>(vertex_shader_count, 201, 4);
  pixel_shaders = alloc_records<IDirect3DPixelShader9*>(pixel_shader_count, 201, 4);

  for (uint32_t i = 0; i < render_target_count; ++i) {
    render_targets[i].load();
    progress(0.0f);
    // `k` runs on through the three texture loops. With 2 render targets and 3 generated textures,
    // the first stored texture gets entry 5, which references call 6.
    texture_table[k++] = &render_targets[i].colour;
  }
  for (uint32_t i = 0; i < texgen_count; ++i) {
    texgens[i].build();
    progress(p);
    p += progress_step;
    texture_table[k++] = &texgens[i].texture;
  }
  for (uint32_t i = 0; i < stored_texture_count; ++i) {
    stored_textures[i].load();
    progress(p);
    p += progress_step;
    texture_table[k++] = &stored_textures[i].texture;
  }

  // The texture table is complete from here on. Vertex shaders must come before pixel shaders,
  // because their blobs follow one another in stream 201.
  for (uint32_t i = 0; i < vertex_shader_count; ++i) {
    create_vertex_shader(&vertex_shaders[i], read_shader_blob());
  }
  for (uint32_t i = 0; i < pixel_shader_count; ++i) {
    create_pixel_shader(&pixel_shaders[i], read_shader_blob());
  }

  for (uint32_t i = 0; i < material_count; ++i) {
    // Materials redraw the bar without advancing it; generated and stored textures, scenes and
    // music each add one progress_step.
    progress(p);
    materials[i].load();
  }
  for (uint32_t i = 0; i < surface_count; ++i) surfaces[i].load();
  for (uint32_t i = 0; i < environment_count; ++i) environments[i].load();
  for (uint32_t i = 0; i < scene_count; ++i) {
    scenes[i].load();
    progress(p);
    p += progress_step;
  }
  for (uint32_t i = 0; i < placeholder_count; ++i) progress(p);
  for (uint32_t i = 0; i < music_count; ++i) {
    progress(p);
    p += progress_step;
    music[i].load();
  }
  for (uint32_t i = 0; i < effect_list_count; ++i) effect_lists[i].load();
}

void load_project(Project* project, const uint32_t* pack_sizes, size_t pack_length) {
  progress(0.0f);
  // Must precede the loading, because the reference readers go through this pointer.
  g_active_project = project;
  pack_index(pack_sizes, pack_length);
  project->load_resources();
  project->main_timeline.load();
  // Runs once every list is loaded, since a list may name a later one. The main timeline lies
  // outside the array that references can reach, so no list can lead back to it.
  reject_effect_list_cycles(project->effect_lists, project->effect_list_count);
  progress(1.0f);
}

void load_project(Project* project, const uint32_t* pack_sizes) {
  // Only the embedded pack's length is known here; any other table gets 0, so its callers need the
  // overload that takes a length.
  load_project(project, pack_sizes, pack_sizes == g_pack_sizes ? g_pack_length : 0);
}
