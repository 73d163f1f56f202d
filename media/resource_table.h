// The module's resource table: the embedded media under type "DDS", the string
// table and (once they exist) the dialog templates. The executable installs it
// with win32::SetModuleResources at start; lookups are platform/win32's.
#pragma once

#include "platform/win32/module_resources.h"

namespace media {

const win32::ModuleResources& ModuleResourceTable();

} // namespace media
