// Appending formatted text; generated lines stay well below the buffer.
#include "platform/d3d8/glsl_text.h"

#include <cstdarg>
#include <cstdio>

namespace d3d8 {

void AppendFormat(std::string& s, const char* fmt, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n >= (int)sizeof buf) {
        // Rare long line: format again into a buffer of the right size.
        std::string big((size_t)n + 1, '\0');
        va_start(ap, fmt);
        vsnprintf(big.data(), big.size(), fmt, ap);
        va_end(ap);
        big.resize((size_t)n);
        s += big;
        return;
    }
    if (n > 0)
        s += buf;
}

} // namespace d3d8
