// The sky box: loading the faces, building the environment cube from them, and
// drawing six strips from memory. Decoding and filtering are the texture
// library's; the faces' images are the embedded media.
#include "water/sky_box.h"

#include "platform/d3dx8/d3dx8tex.h"
#include "media/embedded_resources.h"

#include <new>

namespace {

struct SkyVertex {
    float x, y, z, u, v;
};
// The draw call passes this size as its stride, and the vertex format describes three position
// floats followed by two texture floats, so padding or a new member would misplace every vertex.
static_assert(sizeof(SkyVertex) == 20);

// The four corners of each slot's strip as signs of h, and the texture corner.
struct Corner {
    signed char x, y, z;
    bool right, bottom;
};
// Indexed by drawing slot, not by cube face: slots 0 to 5 are the sides at -x, +x, -y, +y, -z and
// +z. Corners run top left, bottom left, top right, bottom right of the image, the order a
// two-triangle strip needs.
constexpr Corner kStrips[6][4] = {
    {{-1, 1, 1, false, false}, {-1, -1, 1, false, true}, {-1, 1, -1, true, false}, {-1, -1, -1, true, true}},
    {{1, 1, -1, false, false}, {1, -1, -1, false, true}, {1, 1, 1, true, false}, {1, -1, 1, true, true}},
    {{1, -1, -1, false, false}, {-1, -1, -1, false, true}, {1, -1, 1, true, false}, {-1, -1, 1, true, true}},
    {{-1, 1, 1, false, false}, {-1, 1, -1, false, true}, {1, 1, 1, true, false}, {1, 1, -1, true, true}},
    {{-1, 1, -1, false, false}, {-1, -1, -1, false, true}, {1, 1, -1, true, false}, {1, -1, -1, true, true}},
    {{1, 1, 1, false, false}, {1, -1, 1, false, true}, {-1, 1, 1, true, false}, {-1, -1, 1, true, true}},
};

// From the copy the prefetch scaled, when it made one; the same pixels either way.
void CopyFaceIntoCube(WORD id, IDirect3DTexture8* face, IDirect3DCubeTexture8* cube, int cubeFace)
{
    win32::ComPtr<IDirect3DSurface8> source;
    win32::ComPtr<IDirect3DSurface8> target;
    // The order of the tests matters: the target surface must exist before the prefetched copy can
    // be loaded into it, and the face's own surface is fetched and scaled only when that copy
    // isn't available.
    if (SUCCEEDED(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(cubeFace), 0, &target)) &&
        !LoadSurfaceFromPrefetchedResource(id, target) && SUCCEEDED(face->GetSurfaceLevel(0, &source)))
        D3DXLoadSurfaceFromSurface(target, nullptr, nullptr, source, nullptr, nullptr, D3DX_DEFAULT, 0);
}

} // namespace

CSkyBox* CSkyBox::Create(IDirect3DDevice8* device, WORD firstId, float edge)
{
    CSkyBox* sky = new (std::nothrow) CSkyBox;
    if (!sky)
        return nullptr;
    sky->edgeLength = edge;

    // Starts as nulls so that a face that failed to load can be recognised and skipped below.
    IDirect3DTexture8* loaded[6] = {};
    for (int i = 0; i < 6; ++i)
        CreateTextureFromResource(static_cast<WORD>(firstId + i), &loaded[i]);

    // A level count of 0 asks for the full mip chain, eight levels from 128 down to 1.
    D3DXCreateCubeTexture(device, kCubeEdge, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &sky->environmentCube);
    if (sky->environmentCube) {
        for (int i = 0; i < 6; ++i)
            if (loaded[i])
                CopyFaceIntoCube(static_cast<WORD>(firstId + i), loaded[i], sky->environmentCube, i);
        // Builds the smaller levels from level 0, so it has to follow the copying of all faces.
        D3DXFilterCubeTexture(sky->environmentCube, nullptr, 0, D3DX_DEFAULT);
    }

    // Hands the references over to the members, so nothing is released here. Cube faces 4 and 5,
    // +z and -z, go to the slots at -z and +z: the drawn box is mirrored in z against the cube.
    for (int i = 0; i < 6; ++i)
        sky->faceTextures[kSlotOfFace[i]].attach(loaded[i]);
    return sky;
}

HRESULT CSkyBox::Draw(IDirect3DDevice8* device, const D3DMATRIX& view) const
{
    D3DMATRIX raised = view;
    // Row 3 holds the translation, so this shifts the box along the camera's y axis, whatever way
    // the camera is turned.
    raised.m[3][1] += 40.0f;
    device->SetTransform(D3DTS_VIEW, &raised);
    // With depth testing off nothing is written to the depth buffer either, so whatever is drawn
    // later covers the sky however near the box is.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetVertexShader(kVertexFormat);

    const float h = edgeLength * 0.5f;
    // The texture coordinates stop 1/1024 short of each edge, half a texel for an image 512 wide,
    // so filtering doesn't blend in the opposite edge and show a seam.
    const float a = 1.0f / 1024.0f;
    const float b = 1023.0f / 1024.0f;
    for (int slot = 0; slot < 6; ++slot) {
        SkyVertex strip[4];
        for (int k = 0; k < 4; ++k) {
            const Corner& c = kStrips[slot][k];
            strip[k] = {c.x * h, c.y * h, c.z * h, c.right ? b : a, c.bottom ? b : a};
        }
        device->SetTexture(0, faceTextures[slot]);
        // The vertices are consumed during the call, so the array may live on the stack.
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(SkyVertex));
    }

    // Depth testing is switched on regardless of its state before the call; the texture and vertex
    // format stay as the last strip left them.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetTransform(D3DTS_VIEW, &view);
    return 0;
}
