// The loaded production and its load order.
#pragma once

#include <cstdint>

struct Project {};

extern Project g_project;
extern const uint32_t* g_pack_sizes;

void load_project(Project* project, const uint32_t* pack_sizes);
