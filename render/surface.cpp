/*
 * Fills a Surface from its pack streams and ends the load when the built-in material index is out
 * of range.
 */
#include "render/surface.h"

#include <cstddef>

#include "pack/field_readers.h"
#include "pack/pack_error.h"
#include "render/load_checks.h"
#include "render/render_tables.h"

// Five members of 4 bytes each make 20; the field table below depends on this layout.
static_assert(sizeof(Surface) == 20 && offsetof(Surface, builtin_material) == 16);

// Entry i of both arrays belongs to member i, so a new member needs a place in each and a higher
// count.
static constexpr uint32_t kTypes[] = {20, 20, 20, 21, 1};
static constexpr uint32_t kStreams[] = {91, 92, 93, 94, 95};

const FieldDescriptor SURFACE_FIELDS = {kTypes, kStreams, 5};

void Surface::load() {
  read_fields(SURFACE_FIELDS, this);
  if (builtin_material >= BUILTIN_MATERIAL_COUNT) {
    const RenderTables t = g_render_tables.get();
    pack_fail(95, "surface %u: built-in material %u outside the %u built-in materials",
              record_number(this, t.surfaces, t.surface_count), builtin_material, BUILTIN_MATERIAL_COUNT);
  }
}
