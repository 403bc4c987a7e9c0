// The BASS audio library's interface, as far as the program uses it: music streams
// played from memory, their position and length. Declared after the BASS 2.x
// reference documentation (the API generation with BASS_StreamPlay).
#pragma once

#include <windef.h>

typedef DWORD HSTREAM;

// BASS_StreamCreateFile flags.
#define BASS_STREAM_PRESCAN 0x20000  // scan the whole file at creation, for an exact length

// Initialises an output device (-1: the default one) at the given sample rate.
// FALSE when no output can be opened; streams can still be created afterwards.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND win, const void* clsid = NULL);
// Starts (unpauses) the output.
BOOL BASS_Start(void);
// Closes the output and frees every stream.
BOOL BASS_Free(void);

// A stream over a file; with `mem` TRUE, `file` points at the file's bytes, which must stay
// valid while the stream exists. 0 when the data cannot be played.
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);
BOOL BASS_StreamFree(HSTREAM handle);
// Starts playback; with `flush` from the beginning of the stream.
BOOL BASS_StreamPlay(HSTREAM handle, BOOL flush, DWORD flags);
// The decoded length in bytes; (QWORD)-1 for an invalid handle.
QWORD BASS_StreamGetLength(HSTREAM handle);

BOOL BASS_ChannelStop(DWORD handle);
// The position the listener has reached, in bytes of the decoded format; (QWORD)-1 for an
// invalid handle.
QWORD BASS_ChannelGetPosition(DWORD handle);
// A byte count of the channel's format in seconds; negative for an invalid handle.
float BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos);
