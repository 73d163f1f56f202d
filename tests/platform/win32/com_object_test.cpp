// The COM base every object of the layer counts with (the count survives
// threads, a contained object shares its container's count, the last release
// runs the hand-back before the object ends, lookup answers only its ids) and
// the holder that owns one reference.
#include "platform/win32/com_object.h"
#include "platform/win32/com_ptr.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Drives a reference-counted COM base and a one-reference holder through small probe objects and
// watches how those objects end. A probe writes its hand-back and its destruction into an Events
// record on the test's stack, so the outcome can still be read after the probe has freed itself.
// The first three tests work on raw pointers; the last two put probes into a holder and count how
// often the displaced one ends. A fresh probe starts with a count of one, and the test must
// release that reference or give it to a holder.
inline constexpr IID kIidProbe = {0x1234, 0x5678, 0x9abc, {1, 2, 3, 4, 5, 6, 7, 8}};
inline constexpr IID kIidOther = {0x4321, 0x5678, 0x9abc, {1, 2, 3, 4, 5, 6, 7, 8}};

// Must outlive the probe that points to it, because the probe's destructor still writes here.
struct Events {
    int lastReleased = 0;
    int destroyed = 0;
    bool endedAfterHandBack = false;
};

class Probe final : public win32::ComObject<IUnknown> {
public:
    // With a container given, AddRef and Release act on the container's count, so this probe's own
    // Release can never free it.
    explicit Probe(Events* events, IUnknown* container = nullptr) : ComObject(container), events_(events) {}
    HRESULT QueryInterface(REFIID riid, void** out) override
    {
        return queryChain(riid, out, {&IID_IUnknown, &kIidProbe});
    }

    // Public so that a container can free the objects it holds.
    ~Probe() override
    {
        ++events_->destroyed;
        // True only when the hand-back ran exactly once before this point; a skipped or doubled
        // one leaves it false.
        events_->endedAfterHandBack = events_->lastReleased == 1;
    }

private:
    void lastReleased() override { ++events_->lastReleased; }
    Events* events_;
};

TEST(ComObject, CountsFromManyThreadsEndTheObjectExactlyOnce)
{
    Events events;
    auto* probe = new Probe(&events);
    // That makes 160,000 pairs in total. The creation reference stays held throughout, so no
    // Release inside a thread can bring the count to zero.
    constexpr int kThreads = 8, kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([probe] {
            for (int i = 0; i < kRounds; ++i) {
                probe->AddRef();
                probe->Release();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(probe->refCount(), 1u);
    EXPECT_EQ(events.destroyed, 0);
    EXPECT_EQ(probe->Release(), 0u);
    EXPECT_EQ(events.lastReleased, 1);
    EXPECT_EQ(events.destroyed, 1);
    EXPECT_TRUE(events.endedAfterHandBack) << "lastReleased runs before the object ends";
}

TEST(ComObject, AContainedObjectSharesItsContainersCount)
{
    Events containerEvents, levelEvents;
    auto* container = new Probe(&containerEvents);
    auto* level = new Probe(&levelEvents, container);
    // The container's creation reference plus this one gives 2, although the call went to the
    // level.
    EXPECT_EQ(level->AddRef(), 2u);
    EXPECT_EQ(container->refCount(), 2u);
    EXPECT_EQ(level->Release(), 1u);
    EXPECT_EQ(levelEvents.lastReleased, 0) << "a level never ends on its own count";
    // Gives up the container's creation reference through the level: the count goes from 1 to 0
    // and the container ends, while the level's memory stays.
    level->Release();
    EXPECT_EQ(containerEvents.destroyed, 1);
    EXPECT_EQ(levelEvents.destroyed, 0) << "the container's owner frees its levels";
    delete level;
}

TEST(ComObject, QueryInterfaceAnswersItsIdsOnly)
{
    Events events;
    auto* probe = new Probe(&events);
    // Starts non-null so that the check below proves a failed lookup clears the slot.
    void* out = probe;
    EXPECT_EQ(probe->QueryInterface(kIidOther, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(probe->QueryInterface(kIidProbe, nullptr), E_POINTER);
    EXPECT_EQ(probe->refCount(), 1u);
    for (const IID* id : {&IID_IUnknown, &kIidProbe}) {
        ASSERT_EQ(probe->QueryInterface(*id, &out), S_OK);
        EXPECT_EQ(out, static_cast<IUnknown*>(probe));
        // Each successful lookup adds a reference; without this release the count would not be
        // back at 1 after the loop.
        static_cast<IUnknown*>(out)->Release();
    }
    EXPECT_EQ(probe->refCount(), 1u);
    probe->Release();
    EXPECT_EQ(events.destroyed, 1);
}

// A slot-filling call as the contract's creators are: a new reference in *out.
HRESULT CreateProbe(Events* events, IUnknown** out)
{
    *out = new Probe(events);
    return S_OK;
}

TEST(ComPtr, EveryWayOfReplacingTheHeldObjectReleasesItOnce)
{
    struct Case {
        const char* how;
        void (*replace)(win32::ComPtr<IUnknown>& holder, Events* next);
    };
    const Case cases[] = {
        {"out parameter", [](win32::ComPtr<IUnknown>& h, Events* next) { CreateProbe(next, &h); }},
        {"attach", [](win32::ComPtr<IUnknown>& h, Events* next) { h.attach(new Probe(next)); }},
        {"copy assignment",
         [](win32::ComPtr<IUnknown>& h, Events* next) {
             win32::ComPtr<IUnknown> other;
             // attach takes over the creation reference without adding one, so only the holders
             // keep the probe alive.
             other.attach(new Probe(next));
             h = other;
         }},
        {"move assignment",
         [](win32::ComPtr<IUnknown>& h, Events* next) {
             win32::ComPtr<IUnknown> other;
             other.attach(new Probe(next));
             h = std::move(other);
         }},
        {"null", [](win32::ComPtr<IUnknown>& h, Events*) { h = nullptr; }},
        {"reset", [](win32::ComPtr<IUnknown>& h, Events*) { h.reset(); }},
    };
    for (const Case& c : cases) {
        Events first, second;
        {
            win32::ComPtr<IUnknown> holder;
            CreateProbe(&first, &holder);
            c.replace(holder, &second);
            EXPECT_EQ(first.destroyed, 1) << c.how;
            EXPECT_EQ(second.destroyed, 0) << c.how;
        }
        EXPECT_EQ(first.destroyed, 1) << c.how << ": released once only";
        // Both are 0 for "null" and "reset", which never make a second probe, and 1 for the other
        // cases.
        EXPECT_EQ(second.lastReleased, second.destroyed) << c.how;
        EXPECT_LE(second.destroyed, 1) << c.how;
    }
}

TEST(ComPtr, SharingCopiesAddAReferenceAndDetachHandsItOver)
{
    Events events;
    auto* probe = new Probe(&events);
    {
        win32::ComPtr<IUnknown> shared(probe);
        // Building from a raw pointer adds a reference, unlike attach: the creation one plus the
        // holder's makes 2.
        EXPECT_EQ(probe->refCount(), 2u);
        win32::ComPtr<IUnknown> copy = shared;
        EXPECT_EQ(probe->refCount(), 3u);
        IUnknown* handed = copy.detach();
        EXPECT_EQ(copy.get(), nullptr);
        EXPECT_EQ(handed, probe);
        EXPECT_EQ(probe->refCount(), 3u);
        // Detaching left the count at 3, so this release makes it 2, and the end of the scope
        // drops the one held by shared.
        handed->Release();
    }
    EXPECT_EQ(probe->refCount(), 1u);
    EXPECT_EQ(events.destroyed, 0);
    probe->Release();
    EXPECT_EQ(events.destroyed, 1);
}

} // namespace
