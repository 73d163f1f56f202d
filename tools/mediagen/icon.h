// The saver's icon: the yacht's sails against sea and sky on a rounded tile,
// drawn from one set of shapes into PNGs of any size, an icon file holding
// the sizes a desktop asks for, and a scalable SVG of the same shapes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mediagen {

// The pixel sizes of the icon theme's PNGs and of the icon file's entries.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Straight (not premultiplied) RGBA rows, top row first.
std::vector<uint8_t> RenderIcon(int size);
std::vector<uint8_t> IconPng(int size);
// An icon file (ICONDIR and entries) whose images are PNG streams, one per size in kIconSizes.
std::vector<uint8_t> IconFile();
std::string IconSvg();

} // namespace mediagen
