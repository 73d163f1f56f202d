// Win32 files over POSIX: full path names and opening files for reading or
// writing, with their handles. Backslashes in names are directory separators.
// Only what the system calls: no sharing modes beyond what POSIX gives.
#pragma once

#include "platform/win32/types.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

// Returns the length written (without the terminating zero), the size needed
// (with it) when `bufferLength` is too small, or 0 on failure. `filePart`
// (may be null) points at the name after the last separator in `buffer`.
DWORD GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);
HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, void* security, DWORD creation, DWORD flags,
                   HANDLE templateFile);
BOOL CloseHandle(HANDLE handle);
