// Registry functions over the store; see registry.h.
#include "platform/win32/registry.h"
