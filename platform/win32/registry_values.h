// Typed reads and writes of single registry values. A read changes its output
// only when the stored value has the expected type and size, so a damaged or
// hand-edited value leaves what was in memory.
#pragma once

#include "platform/win32/types.h"

bool ReadDwordValue(HKEY key, const char* name, DWORD* value);
bool ReadGuidValue(HKEY key, const char* name, GUID* value);
// A REG_SZ value of at most size - 1 characters, always terminated.
bool ReadTextValue(HKEY key, const char* name, char* text, DWORD size);
void WriteDwordValue(HKEY key, const char* name, DWORD value);
void WriteGuidValue(HKEY key, const char* name, const GUID& value);
