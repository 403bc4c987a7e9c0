// The Direct3D 9 object and device that the window handler creates: every layer that
// draws or makes device resources reaches the device through these.
#pragma once

#include <d3d9.h>

extern IDirect3D9* g_d3d;
extern IDirect3DDevice9* g_device;
