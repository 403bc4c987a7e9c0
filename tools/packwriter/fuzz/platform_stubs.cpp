// The few platform calls the loader's code reaches, without the platform: the fuzzer
// tests reading packs, not the message boxes, the audio library or the device.
#include <bass.h>
#include <windows.h>

#include <cstdlib>

// Never reached: the fuzz target replaces the failure handler.
int WINAPI MessageBoxA(HWND, LPCSTR, LPCSTR, UINT) { std::abort(); }
void WINAPI ExitProcess(UINT) { std::abort(); }

// Music records open a stream that nothing plays.
BOOL BASS_Init(int, DWORD, DWORD, HWND, const void*) { return FALSE; }
BOOL BASS_Start(void) { return FALSE; }
BOOL BASS_Free(void) { return FALSE; }
HSTREAM BASS_StreamCreateFile(BOOL, const void*, QWORD, QWORD, DWORD) { return 0; }
BOOL BASS_StreamFree(HSTREAM) { return FALSE; }
BOOL BASS_StreamPlay(HSTREAM, BOOL, DWORD) { return FALSE; }
QWORD BASS_StreamGetLength(HSTREAM) { return 0; }
BOOL BASS_ChannelStop(DWORD) { return FALSE; }
QWORD BASS_ChannelGetPosition(DWORD) { return 0; }
float BASS_ChannelBytes2Seconds(DWORD, QWORD) { return 0.0f; }
