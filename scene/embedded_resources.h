// Access to the media embedded under the resource type "DDS": the raw bytes by
// id. Decoding them (textures, effects, meshes, sound) is the callers' work.
#pragma once

#include "platform/win32/types.h"

// The bytes of the "DDS" resource `id` of the executable's own module, valid
// for the life of the process, or null when it is missing or empty. `size`
// (may be null) receives the size in bytes, 0 when nothing was found.
const BYTE* FindEmbeddedResource(WORD id, DWORD* size);
