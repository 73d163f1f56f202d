// CPU preview pictures of the media as the program will show them: the sky
// box drawn through its six sides, and the yacht rasterised with the atlas
// and the mesh shader's lighting. Written as PNG for people to look at.
#pragma once

#include <string>

namespace mediagen {

// Reads the media from `mediaDir` and writes the preview PNG files into `outDir`.
bool RenderPreviews(const std::string& mediaDir, const std::string& outDir);

} // namespace mediagen
