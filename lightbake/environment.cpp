/*
 * Fills an Environment through read_fields, using parallel type and stream tables of 13 entries in
 * member order, with three entries for grid_count.
 */
#include "lightbake/environment.h"

#include <cstddef>

#include "pack/field_readers.h"

static_assert(sizeof(Environment) == 76 && offsetof(Environment, sky) == 72);

static constexpr uint32_t kTypes[] = {3, 1, 1, 4, 9, 4, 4, 1, 1, 1, 9, 9, 20};
static constexpr uint32_t kStreams[] = {74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86};

const FieldDescriptor ENVIRONMENT_FIELDS = {kTypes, kStreams, 13};

void Environment::load() { read_fields(ENVIRONMENT_FIELDS, this); }
