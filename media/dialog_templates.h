// The dialog templates of the module: the configuration dialog (106), the
// display settings for one adapter (200) and for several monitors (201), and
// the sound settings (2214), as data. The resource table binds them; the
// dialog procedures that drive them live with their subsystems.
#pragma once

#include <cstddef>

#include "platform/win32/module_resources.h"

namespace media {

inline constexpr WORD configDialogId = 106;
inline constexpr WORD displayDialogSingleId = 200;
inline constexpr WORD displayDialogMultiId = 201;
inline constexpr WORD soundDialogId = 2214;

// The four templates, ordered by id; *count receives their number.
const win32::DialogEntry* DialogTemplates(size_t* count);

} // namespace media
