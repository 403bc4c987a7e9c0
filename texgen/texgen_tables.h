// The texture generators of the project being loaded, for the numbers load messages give.
#pragma once

#include <cstdint>

#include "pack/project_tables.h"

struct TexGen;

struct TexGenTables {
  const TexGen* texgens;
  uint32_t texgen_count;
};

inline constinit ProjectTables<TexGenTables> g_texgen_tables;
