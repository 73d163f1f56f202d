// The frame-rate overlay: each digit is a 3 x 5 grid of blocks, each block two
// pre-transformed triangles in white on a black backing, so it reads over sky
// and sea alike. The states it needs are saved and restored around the draw.
#include "shell/frame_rate_overlay.h"

#include <cstdio>
#include <initializer_list>

namespace {

// Turns the rate into text, turns the text into quads in one static vertex array, and draws that
// array with a single call. The backing quad goes in first: with the depth test off, later
// triangles cover earlier ones, so the digits must follow it. The array is shared by all calls, so
// two draws must not overlap in time.
struct OverlayVertex {
    float x, y, z, rhw;
    DWORD colour;
};
constexpr DWORD overlayFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Rows of 3 bits, top first, for "0".."9" and ".".
constexpr unsigned char glyphs[11][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 0, 0, 0, 2},
};
constexpr float blockPixels = 4;
constexpr float margin = 8;
// Longer text is cut to this length, which keeps the quads within the array: 6 * (1 + 15 * 8) =
// 726 vertices.
constexpr int maxCharacters = 8;
// A backing quad plus at most 15 blocks per character, 6 vertices each.
OverlayVertex vertices[6 * (1 + 15 * maxCharacters)];

// Appends at index n and returns the next free index. It does not check the array's end; the
// caller's character limit does that.
int AddQuad(int n, float x0, float y0, float x1, float y1, DWORD colour)
{
    const OverlayVertex corners[4] = {
        {x0, y0, 0, 1, colour}, {x1, y0, 0, 1, colour}, {x0, y1, 0, 1, colour}, {x1, y1, 0, 1, colour}};
    // Corners 1 and 2 are the shared diagonal of the two triangles.
    for (int i : {0, 1, 2, 2, 1, 3})
        vertices[n++] = corners[i];
    return n;
}

struct SavedState {
    D3DRENDERSTATETYPE state;
    DWORD want, value;
};

} // namespace

void DrawFrameRateOverlay(IDirect3DDevice8* device, float framesPerSecond)
{
    if (!device)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", framesPerSecond < 0 ? 0.0 : double(framesPerSecond));
    int length = 0;
    while (text[length] && length < maxCharacters)
        ++length;
    // Three columns and one empty column between characters: 16 pixels.
    const float advance = 4 * blockPixels;
    // One block of border on each side: "60.0" has its digits at x 8 to 68 and y 8 to 28, on a
    // backing from 4 to 72 and 4 to 32.
    int n = AddQuad(0, margin - blockPixels, margin - blockPixels, margin + advance * float(length),
                    margin + 6 * blockPixels, 0xFF000000u);
    for (int c = 0; c < length; ++c) {
        // A character without a glyph, as in "inf" or "nan", leaves its cell blank.
        const int g = text[c] == '.' ? 10 : (text[c] >= '0' && text[c] <= '9' ? text[c] - '0' : -1);
        if (g < 0)
            continue;
        // The highest of the three bits is the left column, so a row of 6 lights columns 0 and 1.
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (glyphs[g][row] & (4 >> col)) {
                    const float x = margin + advance * float(c) + blockPixels * float(col);
                    const float y = margin + blockPixels * float(row);
                    n = AddQuad(n, x, y, x + blockPixels, y + blockPixels, 0xFFFFFFFFu);
                }
    }

    SavedState states[] = {
        {D3DRS_ZENABLE, D3DZB_FALSE, 0},    {D3DRS_ZWRITEENABLE, FALSE, 0},    {D3DRS_LIGHTING, FALSE, 0},
        {D3DRS_ALPHABLENDENABLE, FALSE, 0}, {D3DRS_ALPHATESTENABLE, FALSE, 0}, {D3DRS_FOGENABLE, FALSE, 0},
        {D3DRS_CULLMODE, D3DCULL_NONE, 0},  {D3DRS_STENCILENABLE, FALSE, 0},
    };
    for (SavedState& s : states) {
        device->GetRenderState(s.state, &s.value);
        device->SetRenderState(s.state, s.want);
    }
    // Stage 0 is set to pass the vertex colour through, whatever texture blending the scene had
    // chosen.
    DWORD colourOp = 0, colourArg = 0, alphaOp = 0, alphaArg = 0, shader = 0;
    device->GetTextureStageState(0, D3DTSS_COLOROP, &colourOp);
    device->GetTextureStageState(0, D3DTSS_COLORARG2, &colourArg);
    device->GetTextureStageState(0, D3DTSS_ALPHAOP, &alphaOp);
    device->GetTextureStageState(0, D3DTSS_ALPHAARG2, &alphaArg);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    IDirect3DBaseTexture8* texture = nullptr;
    // GetTexture adds a reference, which is released below once the texture is bound again.
    device->GetTexture(0, &texture);
    device->SetTexture(0, nullptr);
    device->GetVertexShader(&shader);
    // Direct3D 8 takes a vertex format code or a shader handle here, so the same call restores
    // either kind.
    device->SetVertexShader(overlayFvf);

    // "60.0" lights 12 + 12 + 1 + 12 blocks; with the backing that is 38 quads, or 76 triangles.
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(n / 3), vertices, sizeof(OverlayVertex));

    device->SetVertexShader(shader);
    device->SetTexture(0, texture);
    if (texture)
        texture->Release();
    device->SetTextureStageState(0, D3DTSS_COLOROP, colourOp);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, colourArg);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, alphaArg);
    for (const SavedState& s : states)
        device->SetRenderState(s.state, s.value);
}
