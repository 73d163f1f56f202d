// The sky: a large textured box around the origin drawn first in every frame
// with depth testing off, and the same six images as a small mip-mapped
// environment cube that the water reflects. The scene owns the object.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "platform/win32/com_ptr.h"

class CSkyBox {
public:
    // Loads faces firstId..firstId+5 on `device` (the render context's current
    // device); a face or cube that cannot be made stays empty. Null only when
    // memory is short.
    static CSkyBox* Create(IDirect3DDevice8* device, WORD firstId, float edge);

    CSkyBox() = default;
    CSkyBox(const CSkyBox&) = delete;
    CSkyBox& operator=(const CSkyBox&) = delete;

    // Draws with 40 added to the view's y translation, then sets `view` itself
    // back as the view transform.
    HRESULT Draw(IDirect3DDevice8* device, const D3DMATRIX& view) const;

    // Drawing slot of each cube face (cube face i is resource firstId + i).
    static constexpr int kSlotOfFace[6] = {1, 0, 3, 2, 4, 5};
    static constexpr DWORD kVertexFormat = D3DFVF_XYZ | D3DFVF_TEX1;
    static constexpr UINT kCubeEdge = 128;

    win32::ComPtr<IDirect3DTexture8> faceTextures[6];
    win32::ComPtr<IDirect3DCubeTexture8> environmentCube;
    float edgeLength = 1.0f;
};
