#include "platform/d3dx8/image_prefetch.h"

#include "platform/d3dx8/pixel_format.h"

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/win32/process.h"

namespace d3dx8 {
namespace {

struct Pending {
    const void* data = nullptr;
    UINT size = 0;
    UINT scaledWidth = 0, scaledHeight = 0; // 0: no scaled copy asked for
    bool started = false;
    bool done = false;
    bool claimed = false; // a load waits for it; no other load may take it
    HRESULT result = E_FAIL;
    DecodedImage image;
};

struct Scaled {
    const void* data = nullptr;
    UINT size = 0;
    FloatImage image;
};

// The image as its one-level texture holds it, read back as the surface
// loader reads it, then scaled as the loader scales with its default filter.
void ScaleAsLoaded(const DecodedImage& image, UINT width, UINT height, FloatImage& out)
{
    FloatImage src;
    src.width = image.width;
    src.height = image.height;
    src.rgba.resize(image.pixels.size() * 4);
    ReadPixels(image.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, reinterpret_cast<const BYTE*>(image.pixels.data()),
               UINT(image.pixels.size()), src.rgba.data());
    ScaleImage(src, width, height, kDefaultLoadFilter, out);
}

// One worker decodes the pending images in the order they were asked for:
// a single thread keeps out of the way of the thread that loads the driver,
// and the images are ready long before the first texture load.
class Prefetcher {
public:
    ~Prefetcher()
    {
        if (worker.joinable())
            worker.join();
    }

    void add(const void* data, UINT size, UINT scaledWidth, UINT scaledHeight)
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const Pending& p : entries)
            if (p.data == data && p.size == size && !p.started)
                return;
        // Without memory or a thread nothing is prefetched: the load decodes
        // the image itself.
        try {
            Pending entry;
            entry.data = data;
            entry.size = size;
            entry.scaledWidth = scaledWidth;
            entry.scaledHeight = scaledHeight;
            entries.push_back(std::move(entry));
        } catch (const std::bad_alloc&) {
            return;
        }
        if (running)
            return;
        if (worker.joinable())
            worker.join(); // finished: it cleared `running` as its last step
        try {
            worker = std::thread([this] { run(); });
            running = true;
        } catch (const std::system_error&) {
            entries.pop_back();
        }
    }

    bool take(const void* data, UINT size, DecodedImage& out, HRESULT* result)
    {
        std::unique_lock<std::mutex> guard(lock);
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const Pending& p) { return p.data == data && p.size == size && !p.claimed; });
        if (it == entries.end())
            return false;
        it->claimed = true;
        finished.wait(guard, [&] { return it->done; });
        *result = it->result;
        out = std::move(it->image);
        entries.erase(it);
        return true;
    }

    bool takeScaled(const void* data, UINT size, UINT width, UINT height, FloatImage& out)
    {
        std::unique_lock<std::mutex> guard(lock);
        finished.wait(guard, [&] {
            return std::none_of(entries.begin(), entries.end(), [&](const Pending& p) {
                return p.data == data && p.size == size && p.scaledWidth && !p.done;
            });
        });
        auto it = std::find_if(scaled.begin(), scaled.end(), [&](const Scaled& s) {
            return s.data == data && s.size == size && s.image.width == width && s.image.height == height;
        });
        if (it == scaled.end())
            return false;
        out = std::move(it->image);
        scaled.erase(it);
        return true;
    }

private:
    void run()
    {
        // Decoding ahead is background work: like the saver itself, it takes
        // the processor only when nothing else wants it.
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            auto it = std::find_if(entries.begin(), entries.end(), [](const Pending& p) { return !p.started; });
            if (it == entries.end())
                break;
            it->started = true;
            guard.unlock();
            // Entries are erased only once done, so `it` stays valid meanwhile.
            DecodedImage image;
            const HRESULT result = DecodeImage(it->data, it->size, image);
            Scaled copy;
            bool hasCopy = false;
            if (SUCCEEDED(result) && it->scaledWidth && it->scaledHeight) {
                try {
                    copy = {it->data, it->size, {}};
                    ScaleAsLoaded(image, it->scaledWidth, it->scaledHeight, copy.image);
                    hasCopy = true;
                } catch (const std::bad_alloc&) {
                    // The surface load scales it itself.
                }
            }
            guard.lock();
            if (hasCopy) {
                try {
                    scaled.push_back(std::move(copy));
                } catch (const std::bad_alloc&) {
                }
            }
            it->image = std::move(image);
            it->result = result;
            it->done = true;
            finished.notify_all();
        }
        running = false;
    }

    std::mutex lock;
    std::condition_variable finished;
    std::list<Pending> entries;
    std::list<Scaled> scaled;
    std::thread worker;
    bool running = false;
};

Prefetcher& prefetcher()
{
    static Prefetcher p;
    return p;
}

} // namespace

void PrefetchImage(const void* data, UINT size)
{
    if (data && size)
        prefetcher().add(data, size, 0, 0);
}

void PrefetchImage(const void* data, UINT size, UINT width, UINT height)
{
    if (data && size)
        prefetcher().add(data, size, width, height);
}

bool LoadSurfaceFromPrefetchedScale(IDirect3DSurface8* dest, const void* data, UINT size)
{
    D3DSURFACE_DESC desc;
    if (!dest || FAILED(dest->GetDesc(&desc)) || !BytesPerPixel(desc.Format))
        return false;
    FloatImage image;
    if (!prefetcher().takeScaled(data, size, desc.Width, desc.Height, image))
        return false;
    D3DLOCKED_RECT locked;
    if (FAILED(dest->LockRect(&locked, nullptr, 0)))
        return false;
    for (UINT y = 0; y < image.height; ++y)
        WritePixels(desc.Format, &image.rgba[size_t(y) * image.width * 4], image.width,
                    static_cast<BYTE*>(locked.pBits) + ptrdiff_t(y) * locked.Pitch);
    return SUCCEEDED(dest->UnlockRect());
}

bool TakePrefetchedImage(const void* data, UINT size, DecodedImage& out, HRESULT* result)
{
    return prefetcher().take(data, size, out, result);
}

} // namespace d3dx8
