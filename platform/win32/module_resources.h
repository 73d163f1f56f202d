// Module resources: binary media found by type name and integer id, the string
// table and dialog templates. The tables are data that media/ builds into the
// executable; the executable installs them once at start.
#pragma once

#include <cstddef>

#include "platform/win32/types.h"

#define MAKEINTRESOURCEA(i) ((LPSTR)(ULONG_PTR)((WORD)(i)))
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
DWORD SizeofResource(HMODULE module, HRSRC resource);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferSize);

namespace win32 {

struct ResourceEntry {
    const char* type; // resource type name, e.g. "DDS"
    WORD id;
    const BYTE* data;
    DWORD size;
};

struct StringEntry {
    UINT id;
    const char* text;
};

struct DialogTemplate; // defined by the dialog host

struct DialogEntry {
    WORD id;
    const DialogTemplate* dialog;
};

struct ModuleResources {
    const ResourceEntry* resources = nullptr;
    size_t resourceCount = 0;
    const StringEntry* strings = nullptr;
    size_t stringCount = 0;
    const DialogEntry* dialogs = nullptr;
    size_t dialogCount = 0;
};

// The table stays owned by the caller and must outlive every lookup.
void SetModuleResources(const ModuleResources* table);
const ModuleResources* GetModuleResources();

const DialogTemplate* FindDialogTemplate(WORD id);

} // namespace win32
