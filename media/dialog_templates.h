// The dialog templates of the module: the configuration dialog, the display
// settings for one adapter and for several monitors, and the sound settings,
// as data (their ids are resource_ids.h's). The resource table binds them; the
// dialog procedures that drive them live with their subsystems.
#pragma once

#include <cstddef>

#include "media/resource_ids.h"
#include "platform/win32/module_resources.h"

namespace media {

// The four templates, ordered by id; *count receives their number.
const win32::DialogEntry* DialogTemplates(size_t* count);

} // namespace media
