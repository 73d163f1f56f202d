// Basic Win32 types, handles and structures as the system's code names them.
// Widths follow the Windows ABI (LONG and DWORD are 32-bit), not Linux's long.
#pragma once

#include <cstddef>
#include <cstdint>

// Defines the scalar aliases, handles, small structures and word-packing macros that the
// Win32-style code is written against. Fixed-width integers keep LONG and DWORD at 32 bits, while
// WPARAM, LPARAM, LRESULT and the _PTR types follow the pointer width so that they can carry an
// address. The macros at the end pack two 16-bit halves into one value and take them apart again.
typedef int BOOL;
typedef int INT;
typedef unsigned int UINT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef float FLOAT;
typedef char CHAR;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef uintptr_t ULONG_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef int32_t HRESULT;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define MAX_PATH 260

// Opaque handles: distinct pointer types so that they cannot be mixed up.
#define TW_DECLARE_HANDLE(name)                                                                                        \
    struct name##__;                                                                                                   \
    typedef struct name##__* name
TW_DECLARE_HANDLE(HWND);
TW_DECLARE_HANDLE(HINSTANCE);
TW_DECLARE_HANDLE(HMONITOR);
TW_DECLARE_HANDLE(HDC);
TW_DECLARE_HANDLE(HBRUSH);
TW_DECLARE_HANDLE(HICON);
TW_DECLARE_HANDLE(HCURSOR);
TW_DECLARE_HANDLE(HKEY);
TW_DECLARE_HANDLE(HRSRC);
TW_DECLARE_HANDLE(HMENU);
TW_DECLARE_HANDLE(HFONT);
#undef TW_DECLARE_HANDLE
typedef HINSTANCE HMODULE;
typedef void* HGLOBAL;
typedef void* HANDLE;

typedef INT_PTR (*FARPROC)();

struct RECT {
    LONG left, top, right, bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

struct POINT {
    LONG x, y;
};

struct SIZE {
    LONG cx, cy;
};

// Both views share the same eight bytes. On a little-endian machine a QuadPart of 0x100000002
// reads as HighPart 1 and LowPart 2.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

// The fields add up to 16 bytes without padding (4 + 2 + 2 + 8). The registry code asserts this
// size because it stores the structure as raw bytes.
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};

inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}

typedef GUID IID;
typedef const GUID& REFIID;
typedef const GUID& REFGUID;

#define LOWORD(l) ((WORD)(((DWORD_PTR_T)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR_T)(l)) >> 16) & 0xffff))
// Each half is cut to 16 bits before joining, so a negative low half cannot spill into the high
// one. MAKELONG(0x5678, 0x1234) gives 0x12345678.
#define MAKELONG(a, b)                                                                                                 \
    ((LONG)(((WORD)(((DWORD_PTR_T)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR_T)(b)) & 0xffff))) << 16))
// The step through DWORD prevents sign extension where WPARAM is 64 bits wide: a high half of
// 0x8000 gives 0x80000000, not 0xFFFFFFFF80000000.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
// Signed client coordinates packed in an LPARAM, as the window procedures read them.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
// The cast to short restores the sign, so a half of 0xFFFF becomes -1 instead of 65535.
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
// The macros above may name this type before its declaration because they expand only where they
// are used.
typedef uintptr_t DWORD_PTR_T;
