#include "platform/d3dx8/image_prefetch.h"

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
    bool started = false;
    bool done = false;
    bool claimed = false;  // a load waits for it; no other load may take it
    HRESULT result = E_FAIL;
    DecodedImage image;
};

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

    void add(const void* data, UINT size)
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
            entries.push_back(std::move(entry));
        } catch (const std::bad_alloc&) {
            return;
        }
        if (running)
            return;
        if (worker.joinable())
            worker.join();  // finished: it cleared `running` as its last step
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
            guard.lock();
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
        prefetcher().add(data, size);
}

bool TakePrefetchedImage(const void* data, UINT size, DecodedImage& out, HRESULT* result)
{
    return prefetcher().take(data, size, out, result);
}

} // namespace d3dx8
