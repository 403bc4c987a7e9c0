// The COM base: interface identifiers and IUnknown with real reference counting
// left to each implementing class.
#pragma once

#include <cstring>

#include "windef.h"
#include "winerror.h"

// Gives interfaces a shared identity and lifetime scheme: QueryInterface compares a GUID, AddRef
// and Release count owners.
typedef struct _GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
} GUID;
typedef GUID IID;
typedef const IID& REFIID;
typedef const GUID& REFGUID;

// The fields fill 4 + 2 + 2 + 8 = 16 bytes without padding, so a raw byte comparison is exact.
inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

#define STDMETHOD(method) virtual HRESULT method
#define STDMETHOD_(type, method) virtual type method
#define PURE = 0

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  // Protected, so holders must use Release instead of delete.
  virtual ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

extern const IID IID_IUnknown;
