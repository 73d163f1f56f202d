// A real scene on the OpenGL device for the golden-frame tests and the frame
// bench: an SDL window registered as a window handle, the HAL device with a
// depth buffer, the embedded media installed, and one COceanScene drawn at a
// fixed angle, wave phase and travel. Pixels are read back from the frame.
#pragma once

#include "scene/ocean_scene.h"

#include <SDL.h>

#include <string>
#include <vector>

namespace framebench {

struct GlScene {
    // False with a reason when no X server or GL device can be had.
    bool Open(UINT width, UINT height, std::string* reason);
    void Close();
    ~GlScene() { Close(); }

    // Builds the scene with fixed camera phases for one split and quality.
    void Build(ViewSplit split, int quality, int windStrength);
    // The water at this phase and travel; with a test clock installed that
    // stands still, frames repeat exactly.
    void Freeze(float wavePhase, float travel);
    // One whole frame at `angle`; true when it was drawn.
    bool Render(float angle);
    // The back buffer's pixels, top row first, RGB.
    std::vector<unsigned char> ReadPixels() const;
    void Present();

    UINT width = 0, height = 0;
    SDL_Window* window = nullptr;
    HWND handle = nullptr;
    IDirect3D8* direct3D = nullptr;
    IDirect3DDevice8* device = nullptr;
    D3DPRESENT_PARAMETERS presentParameters{};
    COceanScene* scene = nullptr;
};

} // namespace framebench
