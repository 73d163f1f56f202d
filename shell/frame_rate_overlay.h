// The frame rate in the top-left corner of a device's picture (--fps), drawn
// as blocks of a small built-in digit font, over whatever the scene drew.
#pragma once

#include "platform/d3d8/d3d8.h"

// Draws inside the device's scene (between BeginScene and EndScene) and puts
// back every state it changes. Allocates nothing.
void DrawFrameRateOverlay(IDirect3DDevice8* device, float framesPerSecond);
