// Texture and surface loading on any Direct3D 8 device: images are decoded,
// colour-keyed and scaled in floats, then written through LockRect in the
// surface's own format. Cube textures and mip rebuilding use the same path.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/d3dx8/com_object.h"
#include "platform/d3dx8/d3dx8tex.h"
#include "platform/d3dx8/image_decode.h"
#include "platform/d3dx8/image_prefetch.h"
#include "platform/d3dx8/pixel_format.h"

namespace d3dx8 {
namespace {

// Stands in for a Filter of D3DX_DEFAULT; the mip default below is separate because halving a
// level suits a plain box average.
constexpr DWORD kDefaultFilter = kDefaultLoadFilter;
constexpr DWORD kDefaultMipFilter = D3DX_FILTER_BOX;
// 256 MiB, small enough that the byte count read from a file still fits the UINT passed on to the
// in-memory loader.
constexpr size_t kMaxFileBytes = size_t(256) << 20;

// Zero and D3DX_DEFAULT both mean that the loader picks the size or the level count.
bool isDefault(UINT v) { return v == 0 || v == D3DX_DEFAULT; }

// Rounds up: 300 gives 512, 256 stays 256, and 0 gives 1. The bound at 1 << 31 stops the shift
// from wrapping p to 0, which would make the loop endless.
UINT nextPowerOfTwo(UINT v)
{
    UINT p = 1;
    while (p < v && p < (1u << 31))
        p <<= 1;
    return p;
}

// Counts levels down to 1x1, holding the shorter side at 1 once it gets there. 256x64 gives 9: the
// ninth level is reached after eight halvings of the longer side.
UINT fullChain(UINT w, UINT h)
{
    UINT levels = 1;
    while (w > 1 || h > 1) {
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        ++levels;
    }
    return levels;
}

// Replaces D3DX_DEFAULT in the caller's variable, then checks it. The low byte must be one of the
// kinds from NONE to BOX, so a filter of 0 is refused, and outside that byte just the MIRROR and
// DITHER bits may be set.
bool resolveFilter(DWORD& filter, DWORD fallback)
{
    if (filter == D3DX_DEFAULT)
        filter = fallback;
    DWORD kind = filter & 0xFF;
    return kind >= D3DX_FILTER_NONE && kind <= D3DX_FILTER_BOX &&
           (filter & ~DWORD(0xFF | D3DX_FILTER_MIRROR | D3DX_FILTER_DITHER)) == 0;
}

// A null rectangle becomes the whole surface. The result is true for a non-empty rectangle inside
// width x height, so callers can subtract its edges and convert to UINT without wrapping.
bool rectOf(const RECT* r, UINT width, UINT height, RECT& out)
{
    out = r ? *r : RECT{0, 0, LONG(width), LONG(height)};
    return out.left >= 0 && out.top >= 0 && out.left < out.right && out.top < out.bottom && out.right <= LONG(width) &&
           out.bottom <= LONG(height);
}

// Turns pixels equal to the key into transparent black. Alpha takes part in the comparison, so
// 0xFF000000 matches opaque black but not black with alpha 0x80. A key of 0 switches keying off.
void applyColorKey(FloatImage& img, D3DCOLOR key)
{
    if (!key)
        return;
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        // Goes back to 8 bits by rounding, because comparing floats with the key directly would
        // miss on tiny differences; 0.5 becomes 127.5 and rounds to 128.
        auto byte = [&](int c) { return DWORD(std::lround(std::clamp(img.rgba[i + c], 0.0f, 1.0f) * 255.0f)); };
        D3DCOLOR argb = byte(3) << 24 | byte(0) << 16 | byte(1) << 8 | byte(2);
        if (argb == key)
            std::fill_n(&img.rgba[i], 4, 0.0f);
    }
}

// Fills out with the chosen part of the surface as floats. Format and rectangle are checked before
// the lock, so no early return leaves the surface locked.
HRESULT readSurface(IDirect3DSurface8* surface, const RECT* rect, FloatImage& out)
{
    D3DSURFACE_DESC desc;
    HRESULT hr = surface->GetDesc(&desc);
    if (FAILED(hr))
        return hr;
    if (!BytesPerPixel(desc.Format))
        return E_NOTIMPL;
    RECT r;
    if (!rectOf(rect, desc.Width, desc.Height, r))
        return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT locked;
    // With a rectangle, pBits already points at its top left pixel, so the row loop adds no left
    // or top offset.
    if (FAILED(hr = surface->LockRect(&locked, rect ? &r : nullptr, D3DLOCK_READONLY)))
        return hr;
    out.width = UINT(r.right - r.left);
    out.height = UINT(r.bottom - r.top);
    out.rgba.resize(size_t(out.width) * out.height * 4);
    // Rows are Pitch bytes apart in the surface, which may be more than their pixels fill, but are
    // packed without gaps in out.
    for (UINT y = 0; y < out.height; ++y)
        ReadPixels(desc.Format, static_cast<const BYTE*>(locked.pBits) + ptrdiff_t(y) * locked.Pitch, out.width,
                   &out.rgba[size_t(y) * out.width * 4]);
    return surface->UnlockRect();
}

// Common end of the load functions: key, scale, then write. src is changed in place by the colour
// key, so the caller must not expect to reuse it as it was.
HRESULT loadSurface(IDirect3DSurface8* dest, const RECT* destRect, FloatImage& src, DWORD filter, D3DCOLOR key)
{
    if (!dest)
        return D3DERR_INVALIDCALL;
    if (!resolveFilter(filter, kDefaultFilter))
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc;
    HRESULT hr = dest->GetDesc(&desc);
    if (FAILED(hr))
        return hr;
    if (!BytesPerPixel(desc.Format))
        return E_NOTIMPL;
    RECT r;
    if (!rectOf(destRect, desc.Width, desc.Height, r))
        return D3DERR_INVALIDCALL;
    // Keying comes before scaling, because the filter would blend key-coloured pixels with their
    // neighbours and they would no longer equal the key.
    applyColorKey(src, key);
    FloatImage scaled;
    // The scaled image has exactly the size of the target rectangle, so the loop below stays
    // inside the locked area. Scaling is finished before the lock is taken.
    ScaleImage(src, UINT(r.right - r.left), UINT(r.bottom - r.top), filter, scaled);
    D3DLOCKED_RECT locked;
    if (FAILED(hr = dest->LockRect(&locked, destRect ? &r : nullptr, 0)))
        return hr;
    for (UINT y = 0; y < scaled.height; ++y)
        WritePixels(desc.Format, &scaled.rgba[size_t(y) * scaled.width * 4], scaled.width,
                    static_cast<BYTE*>(locked.pBits) + ptrdiff_t(y) * locked.Pitch);
    return dest->UnlockRect();
}

// Copies 32-bit pixels without conversion. The caller must make sure that dest is an A8R8G8B8 or
// X8R8G8B8 surface of the image's size, since nothing here checks it.
HRESULT copyRows(IDirect3DSurface8* dest, const DecodedImage& image, bool opaque)
{
    D3DLOCKED_RECT locked;
    HRESULT hr = dest->LockRect(&locked, nullptr, 0);
    if (FAILED(hr))
        return hr;
    for (UINT y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(locked.pBits) + ptrdiff_t(y) * locked.Pitch);
        const uint32_t* from = &image.pixels[size_t(y) * image.width];
        // For a format without alpha the unused top byte is set to 0xFF: 0x00123456 is stored as
        // 0xFF123456.
        if (opaque)
            for (UINT x = 0; x < image.width; ++x)
                row[x] = from[x] | 0xFF000000u;
        else
            std::memcpy(row, from, size_t(image.width) * 4);
    }
    return dest->UnlockRect();
}

// Kinds other than Jpg and Png are reported as BMP.
D3DXIMAGE_FILEFORMAT fileFormatOf(ImageKind k)
{
    switch (k) {
    case ImageKind::Jpg: return D3DXIFF_JPG;
    case ImageKind::Png: return D3DXIFF_PNG;
    default: return D3DXIFF_BMP;
    }
}

// Calls copy with neighbouring levels, so each level is made from the one just above it. First 0
// and count 4 give (0,1), (1,2), (2,3); if first is the last level, nothing is called and the
// result is S_OK. The first failure ends the walk, as later levels would be built on a level that
// was not written.
template <class F> HRESULT forEachLevelPair(UINT first, UINT count, F&& copy)
{
    for (UINT level = first + 1; level < count; ++level) {
        HRESULT hr = copy(level - 1, level);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Takes over both references and gives them up whether or not the filtering worked, so callers
// must not release them again.
HRESULT filterBetween(IDirect3DSurface8* from, IDirect3DSurface8* to, DWORD filter)
{
    // The null test is where a failed surface lookup in D3DXFilterTexture shows up, since the
    // results of those lookups are not examined there. The final 0 turns colour keying off between
    // levels.
    HRESULT hr = from && to ? D3DXLoadSurfaceFromSurface(to, nullptr, nullptr, from, nullptr, nullptr, filter, 0)
                            : D3DERR_INVALIDCALL;
    SafeRelease(from);
    SafeRelease(to);
    return hr;
}

} // namespace
} // namespace d3dx8

using namespace d3dx8;

HRESULT D3DXLoadSurfaceFromSurface(LPDIRECT3DSURFACE8 pDestSurface, const PALETTEENTRY*, const RECT* pDestRect,
                                   LPDIRECT3DSURFACE8 pSrcSurface, const PALETTEENTRY*, const RECT* pSrcRect,
                                   DWORD Filter, D3DCOLOR ColorKey)
{
    // Palettes are ignored. Null rectangles are allowed here and stand for the whole surface.
    if (!pDestSurface || !pSrcSurface)
        return D3DERR_INVALIDCALL;
    // The source is read whole before the destination is locked, so that both
    // may be the same surface.
    FloatImage src;
    HRESULT hr = readSurface(pSrcSurface, pSrcRect, src);
    if (FAILED(hr))
        return hr;
    return loadSurface(pDestSurface, pDestRect, src, Filter, ColorKey);
}

HRESULT D3DXLoadSurfaceFromMemory(LPDIRECT3DSURFACE8 pDestSurface, const PALETTEENTRY*, const RECT* pDestRect,
                                  LPCVOID pSrcMemory, D3DFORMAT SrcFormat, UINT SrcPitch, const PALETTEENTRY*,
                                  const RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey)
{
    // The source rectangle is required, because plain memory, unlike a surface, carries no size to
    // fall back on.
    if (!pDestSurface || !pSrcMemory || !pSrcRect || pSrcRect->left < 0 || pSrcRect->top < 0 ||
        pSrcRect->right <= pSrcRect->left || pSrcRect->bottom <= pSrcRect->top)
        return D3DERR_INVALIDCALL;
    UINT bpp = BytesPerPixel(SrcFormat);
    if (!bpp)
        return E_NOTIMPL;
    FloatImage src;
    src.width = UINT(pSrcRect->right - pSrcRect->left);
    src.height = UINT(pSrcRect->bottom - pSrcRect->top);
    // A row must reach the right edge of the rectangle, not just hold its width: with left 16,
    // right 48 and 4 bytes per pixel the pitch must be at least 192.
    if (SrcPitch < UINT(pSrcRect->right) * bpp)
        return D3DERR_INVALIDCALL;
    src.rgba.resize(size_t(src.width) * src.height * 4);
    const BYTE* base = static_cast<const BYTE*>(pSrcMemory);
    // pSrcMemory is the origin of the whole image, so top and left are added here, unlike in
    // readSurface, where the lock has done it.
    for (UINT y = 0; y < src.height; ++y)
        ReadPixels(SrcFormat, base + size_t(pSrcRect->top + LONG(y)) * SrcPitch + size_t(pSrcRect->left) * bpp,
                   src.width, &src.rgba[size_t(y) * src.width * 4]);
    return loadSurface(pDestSurface, pDestRect, src, Filter, ColorKey);
}

// Decodes the image, settles size, levels and format, creates the texture, fills level 0 and
// derives the other levels from it. *ppTexture and *pSrcInfo are written on success only.
HRESULT D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE8 pDevice, LPCVOID pSrcData, UINT SrcDataSize, UINT Width,
                                            UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                            DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                            PALETTEENTRY*, LPDIRECT3DTEXTURE8* ppTexture)
{
    if (!pDevice || !pSrcData || !SrcDataSize || !ppTexture)
        return D3DERR_INVALIDCALL;
    if (!resolveFilter(Filter, kDefaultFilter) || !resolveFilter(MipFilter, kDefaultMipFilter))
        return D3DERR_INVALIDCALL;
    DecodedImage image;
    HRESULT hr = S_OK;
    // When a prefetched image is taken, hr carries its outcome, so a failure from there is
    // returned below without decoding again.
    if (!TakePrefetchedImage(pSrcData, SrcDataSize, image, &hr))
        hr = DecodeImage(pSrcData, SrcDataSize, image);
    if (FAILED(hr))
        return hr;

    UINT width = isDefault(Width) ? image.width : Width;
    UINT height = isDefault(Height) ? image.height : Height;
    D3DCAPS8 caps{};
    // If the caps cannot be read, the device is treated as needing powers of two, which fits
    // either kind. Sizes given by the caller are rounded too: 300x200 becomes 512x256.
    if (FAILED(pDevice->GetDeviceCaps(&caps)) || (caps.TextureCaps & D3DPTEXTURECAPS_POW2)) {
        width = nextPowerOfTwo(width);
        height = nextPowerOfTwo(height);
    }
    // A request beyond the full chain is cut down to it: 12 levels for 64x64 become 7.
    UINT levels = isDefault(MipLevels) ? fullChain(width, height) : std::min(MipLevels, fullChain(width, height));
    D3DFORMAT sourceFormat = image.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    D3DFORMAT format = Format == D3DFMT_UNKNOWN ? sourceFormat : Format;
    // Tested before CreateTexture, so there is no texture to release on this path.
    if (!BytesPerPixel(format))
        return E_NOTIMPL;

    // From here on a failure is carried in hr to the release near the end instead of returning at
    // once.
    IDirect3DTexture8* texture = nullptr;
    if (FAILED(hr = pDevice->CreateTexture(width, height, levels, Usage, format, Pool, &texture)))
        return hr;
    IDirect3DSurface8* top = nullptr;
    hr = texture->GetSurfaceLevel(0, &top);
    // The common case, an image as large as its 32-bit texture without a key,
    // is a row copy; it gives the bytes the float path would.
    if (SUCCEEDED(hr) && width == image.width && height == image.height && !ColorKey &&
        (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8))
        hr = copyRows(top, image, format == D3DFMT_X8R8G8B8);
    else if (SUCCEEDED(hr)) {
        FloatImage src;
        src.width = image.width;
        src.height = image.height;
        src.rgba.resize(image.pixels.size() * 4);
        // The decoded pixels are packed without row gaps, so the whole image can be converted as
        // one long row.
        ReadPixels(D3DFMT_A8R8G8B8, reinterpret_cast<const BYTE*>(image.pixels.data()), UINT(image.pixels.size()),
                   src.rgba.data());
        hr = loadSurface(top, nullptr, src, Filter, ColorKey);
    }
    SafeRelease(top);
    // Needs level 0 to be filled already. With a mip filter of NONE the lower levels are created
    // but not written.
    if (SUCCEEDED(hr) && levels > 1 && (MipFilter & 0xFF) != D3DX_FILTER_NONE)
        hr = D3DXFilterTexture(texture, nullptr, 0, MipFilter);
    if (FAILED(hr)) {
        texture->Release();
        return hr;
    }
    // Describes the source image, not the texture, whose size and format may differ after rounding
    // or conversion.
    if (pSrcInfo)
        *pSrcInfo = {image.width, image.height, 1, 1, sourceFormat, D3DRTYPE_TEXTURE, fileFormatOf(image.kind)};
    *ppTexture = texture;
    return S_OK;
}

HRESULT D3DXCreateTextureFromFileInMemory(LPDIRECT3DDEVICE8 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                          LPDIRECT3DTEXTURE8* ppTexture)
{
    // Image size, full mip chain, format from the image, managed pool and no colour key.
    return D3DXCreateTextureFromFileInMemoryEx(pDevice, pSrcData, SrcDataSize, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                               0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               nullptr, nullptr, ppTexture);
}

HRESULT D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE8 pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                     UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                     DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                     PALETTEENTRY* pPalette, LPDIRECT3DTEXTURE8* ppTexture)
{
    if (!pDevice || !pSrcFile || !ppTexture)
        return D3DERR_INVALIDCALL;
    std::ifstream in(pSrcFile, std::ios::binary);
    if (!in)
        return D3DXERR_INVALIDDATA;
    std::vector<char> bytes;
    char chunk[65536];
    // The last, short read sets the stream's fail state but still delivers bytes, hence the gcount
    // test. A file of 100000 bytes comes as 65536 and then 34464; the next read delivers 0 and
    // ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        // Checked after each chunk, so an oversized file is given up early instead of being read
        // to its end.
        if (bytes.size() > kMaxFileBytes)
            return D3DXERR_INVALIDDATA;
    }
    if (bytes.empty())
        return D3DXERR_INVALIDDATA;
    return D3DXCreateTextureFromFileInMemoryEx(pDevice, bytes.data(), UINT(bytes.size()), Width, Height, MipLevels,
                                               Usage, Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo, pPalette,
                                               ppTexture);
}

HRESULT D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE8 pDevice, LPCSTR pSrcFile, LPDIRECT3DTEXTURE8* ppTexture)
{
    return D3DXCreateTextureFromFileExA(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, ppTexture);
}

HRESULT D3DXCreateCubeTexture(LPDIRECT3DDEVICE8 pDevice, UINT Size, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                              D3DPOOL Pool, LPDIRECT3DCUBETEXTURE8* ppCubeTexture)
{
    if (!pDevice || !ppCubeTexture)
        return D3DERR_INVALIDCALL;
    // A default edge of 256 gives a full chain of 9 levels.
    UINT edge = isDefault(Size) ? 256 : Size;
    UINT levels = isDefault(MipLevels) ? fullChain(edge, edge) : std::min(MipLevels, fullChain(edge, edge));
    return pDevice->CreateCubeTexture(edge, levels, Usage, Format == D3DFMT_UNKNOWN ? D3DFMT_A8R8G8B8 : Format, Pool,
                                      ppCubeTexture);
}

// Rebuilds the levels below SrcLevel, for 2D textures and, face by face, for cube textures.
// SrcLevel itself is read but not changed.
HRESULT D3DXFilterTexture(LPDIRECT3DBASETEXTURE8 pBaseTexture, const PALETTEENTRY*, UINT SrcLevel, DWORD MipFilter)
{
    if (!pBaseTexture)
        return D3DERR_INVALIDCALL;
    if (!resolveFilter(MipFilter, kDefaultMipFilter))
        return D3DERR_INVALIDCALL;
    UINT first = SrcLevel == D3DX_DEFAULT ? 0 : SrcLevel;
    UINT count = pBaseTexture->GetLevelCount();
    if (first >= count)
        return D3DERR_INVALIDCALL;
    // This value is returned for a texture that is neither of the two types handled below.
    HRESULT hr = D3DERR_INVALIDCALL;
    if (pBaseTexture->GetType() == D3DRTYPE_TEXTURE) {
        IDirect3DTexture8* t = nullptr;
        // QueryInterface adds a reference of its own, which the Release after the walk gives back.
        if (FAILED(hr = pBaseTexture->QueryInterface(IID_IDirect3DTexture8, reinterpret_cast<void**>(&t))))
            return hr;
        hr = forEachLevelPair(first, count, [&](UINT from, UINT to) {
            IDirect3DSurface8 *a = nullptr, *b = nullptr;
            t->GetSurfaceLevel(from, &a);
            t->GetSurfaceLevel(to, &b);
            return filterBetween(a, b, MipFilter);
        });
        t->Release();
    } else if (pBaseTexture->GetType() == D3DRTYPE_CUBETEXTURE) {
        IDirect3DCubeTexture8* c = nullptr;
        if (FAILED(hr = pBaseTexture->QueryInterface(IID_IDirect3DCubeTexture8, reinterpret_cast<void**>(&c))))
            return hr;
        // hr holds the success of QueryInterface on entry; a failing face stops the faces after
        // it.
        for (int face = 0; face < 6 && SUCCEEDED(hr); ++face)
            hr = forEachLevelPair(first, count, [&](UINT from, UINT to) {
                IDirect3DSurface8 *a = nullptr, *b = nullptr;
                c->GetCubeMapSurface(D3DCUBEMAP_FACES(face), from, &a);
                c->GetCubeMapSurface(D3DCUBEMAP_FACES(face), to, &b);
                return filterBetween(a, b, MipFilter);
            });
        c->Release();
    }
    return hr;
}
