// 2D and cube textures with mip chains, their level surfaces, and image
// surfaces. Every level keeps its texels in process memory (that is what
// LockRect hands out and what survives a GL context loss); changed levels are
// uploaded when the texture is next bound (device_draw.cpp binds).
#pragma once

#include <memory>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/win32/com_object.h"

namespace d3d8 {

class Device;

struct Level {
    UINT width = 0, height = 0;
    UINT pitch = 0;
    std::vector<BYTE> bytes;
    UINT lockCount = 0;
    bool dirty = true;
};

class Surface;

// What the two texture kinds share: a face x level grid of texels.
struct TextureStore {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    DWORD usage = 0;
    UINT faces = 1;
    UINT levelCount = 0;
    std::vector<Level> levels; // face-major
    std::vector<std::unique_ptr<Surface>> surfaces;
    bool anyDirty = true;
    unsigned glName = 0;
    DWORD lod = 0;
    DWORD priority = 0;

    bool init(UINT width, UINT height, UINT levels, UINT faceCount);
    Level* level(UINT face, UINT index)
    {
        return face < faces && index < levelCount ? &levels[face * levelCount + index] : nullptr;
    }
    HRESULT levelDesc(UINT index, D3DSURFACE_DESC* out);
    HRESULT lock(UINT face, UINT index, D3DLOCKED_RECT* out, const RECT* rect, DWORD flags);
    HRESULT unlock(UINT face, UINT index);
    void markAllDirty();
};

// Which device's resource a texture is, and what it was made with.
class BaseTextureImpl {
public:
    virtual ~BaseTextureImpl() = default;
    virtual IDirect3DBaseTexture8* asBase() = 0;
    TextureStore store;
    bool isCube = false;
};

// What the two texture kinds share as objects: device, priority, LOD, levels.
template <class Interface> class TextureObject : public win32::ComObject<Interface>, public BaseTextureImpl {
public:
    explicit TextureObject(Device* owner);
    IDirect3DBaseTexture8* asBase() override { return this; }

    HRESULT GetDevice(IDirect3DDevice8** out) override;
    DWORD SetPriority(DWORD p) override;
    DWORD GetPriority() override { return store.priority; }
    void PreLoad() override {}
    DWORD SetLOD(DWORD lod) override;
    DWORD GetLOD() override { return store.lod; }
    DWORD GetLevelCount() override { return store.levelCount; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* out) override { return store.levelDesc(level, out); }

protected:
    void lastReleased() override;
    Device* const device;
};

class Texture final : public TextureObject<IDirect3DTexture8> {
public:
    explicit Texture(Device* owner) : TextureObject(owner) {}

    HRESULT QueryInterface(REFIID riid, void** out) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** out) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* out, const RECT* rect, DWORD flags) override
    {
        return store.lock(0, level, out, rect, flags);
    }
    HRESULT UnlockRect(UINT level) override { return store.unlock(0, level); }
    HRESULT AddDirtyRect(const RECT*) override;
};

class CubeTexture final : public TextureObject<IDirect3DCubeTexture8> {
public:
    explicit CubeTexture(Device* owner) : TextureObject(owner) { isCube = true; }

    HRESULT QueryInterface(REFIID riid, void** out) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** out) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* out, const RECT* rect, DWORD flags) override
    {
        return store.lock((UINT)face, level, out, rect, flags);
    }
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override { return store.unlock((UINT)face, level); }
    HRESULT AddDirtyRect(D3DCUBEMAP_FACES face, const RECT*) override;
};

// A surface: a texture level (its count is the texture's), an image surface
// of its own, or the device's back buffer or depth buffer (counted with the
// device, not lockable).
class Surface final : public win32::ComObject<IDirect3DSurface8> {
public:
    // Level of a container.
    Surface(IUnknown* container, const IID& containerIid, IDirect3DDevice8* device, TextureStore* store, UINT face,
            UINT level);
    // Own surface (image surface, or back/depth buffer when `forwardTo` is set).
    Surface(IDirect3DDevice8* device, const D3DSURFACE_DESC& desc, bool lockable, IUnknown* forwardTo);

    HRESULT QueryInterface(REFIID riid, void** out) override;
    HRESULT GetDevice(IDirect3DDevice8** out) override;
    HRESULT GetContainer(REFIID riid, void** out) override;
    HRESULT GetDesc(D3DSURFACE_DESC* out) override;
    HRESULT LockRect(D3DLOCKED_RECT* out, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    D3DSURFACE_DESC desc{};
    Level* memory(); // null for a surface without texels of its own (back buffer)

private:
    void destroy() override;

    const IID* containerIid; // of the texture or device whose count this surface shares
    IDirect3DDevice8* const device;
    TextureStore* const store;
    const UINT face, level;
    Level own;
    bool lockable;
};

} // namespace d3d8
