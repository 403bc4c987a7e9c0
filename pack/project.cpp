// Placeholder until the data pack is read: an empty project.
#include "pack/project.h"

Project g_project;
const uint32_t* g_pack_sizes = nullptr;

void load_project(Project*, const uint32_t*) {}
