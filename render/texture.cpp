/*
 * Creates a Direct3D texture, clears its top level and hands out its pixels. A lock that returns
 * pixels must be followed by unlock, as create does itself.
 */
#include "render/texture.h"

#include <d3d9.h>
#include <windows.h>

#include <cstring>

#include "services/device.h"

bool Texture::create(uint32_t w, uint32_t h, D3DFORMAT format, uint32_t usage) {
  width = w;
  height = h;
  bool read_back = usage == TEXTURE_USAGE_READ_BACK;
  levels = read_back ? 1 : 0;
  DWORD device_usage = read_back ? 0 : usage | D3DUSAGE_AUTOGENMIPMAP;
  D3DPOOL pool = read_back ? D3DPOOL_SYSTEMMEM : D3DPOOL_MANAGED;
  // Cleared first because the call's result is not checked: a pointer still null afterwards is the
  // sign of failure.
  texture = nullptr;
  g_device->CreateTexture(width, height, levels, device_usage, format, pool, &texture, nullptr);
  if (!texture) return false;

  if (uint32_t* pixels = lock(0)) {
    std::memset(pixels, 0, size_t{width} * height * 4);
    unlock();
  }
  // Runs after the clear, since the smaller levels are derived from level 0.
  if (device_usage & D3DUSAGE_AUTOGENMIPMAP) {
    texture->SetAutoGenFilterType(D3DTEXF_LINEAR);
    texture->GenerateMipSubLevels();
  }
  return true;
}

uint32_t* Texture::lock(uint32_t flags) {
  D3DLOCKED_RECT locked{};
  if (!texture || FAILED(texture->LockRect(0, &locked, nullptr, flags))) {
    MessageBoxA(nullptr, "lock failed", "lock failed", MB_OK);
    return nullptr;
  }
  return static_cast<uint32_t*>(locked.pBits);
}

void Texture::unlock() {
  if (texture) texture->UnlockRect(0);
}

void Texture::release() {
  if (texture) {
    texture->Release();
    // A null pointer makes a second release do nothing.
    texture = nullptr;
  }
}
