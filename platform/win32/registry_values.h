// Typed reads and writes of single registry values. A read changes its output
// only when the stored value has the expected type and size, so a damaged or
// hand-edited value leaves what was in memory. A write returns the Win32 error
// of RegSetValueExA, so that a save can say it failed.
#pragma once

#include "platform/win32/hresult.h"
#include "platform/win32/types.h"

bool ReadDwordValue(HKEY key, const char* name, DWORD* value);
bool ReadGuidValue(HKEY key, const char* name, GUID* value);
// Whether a value of this name is stored at all, of whatever type and size.
bool HasValue(HKEY key, const char* name);
// A REG_SZ value of at most size - 1 characters, always terminated.
bool ReadTextValue(HKEY key, const char* name, char* text, DWORD size);
LONG WriteDwordValue(HKEY key, const char* name, DWORD value);
LONG WriteGuidValue(HKEY key, const char* name, const GUID& value);
// The first failure of a run of writes, each written whatever the others did.
inline LONG FirstFailure(LONG sofar, LONG next) { return sofar != ERROR_SUCCESS ? sofar : next; }
