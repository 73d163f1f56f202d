// The yacht's texture atlas: hull paint and planking, laid deck, cabin sides
// with portlights, brightwork, spars and the sail cloth, each in the region
// that yacht_model maps onto it.
#pragma once

#include "tools/mediagen/image_io.h"

namespace mediagen {

constexpr int kAtlasSize = 512;

Image RenderYachtAtlas();

} // namespace mediagen
