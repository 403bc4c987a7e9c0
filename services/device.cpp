/*
 * Defines the two shared Direct3D pointers, null until something assigns them.
 */
#include "services/device.h"

IDirect3D9* g_d3d;
IDirect3DDevice9* g_device;
