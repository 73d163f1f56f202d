// Implementation objects behind the DirectSound interfaces: the mixer that owns
// the SDL audio device, the device object and the secondary buffer. Shared by
// device.cpp and buffer.cpp only.
#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

#include "platform/dsound/dsound.h"
#include "platform/dsound/mixer.h"
#include "platform/win32/com_object.h"

namespace dsound {

// The open audio device and the voices it mixes. Voices are added, removed and
// changed only under lock(); the audio callback holds the same lock.
struct Mixer {
    SDL_AudioDeviceID device = 0;
    uint32_t rate = 0;
    uint32_t periodFrames = 0;
    DWORD cooperativeLevel = 0;
    bool open = false;
    std::vector<Voice*> voices;

    ~Mixer();
    void lock() const;
    void unlock() const;
    void close();
};

// Scoped hold of the mixer's lock; nothing to hold once the device is closed.
class MixerLock {
public:
    explicit MixerLock(const Mixer& m) : mixer_(m), held_(m.open)
    {
        if (held_)
            mixer_.lock();
    }
    ~MixerLock()
    {
        if (held_)
            mixer_.unlock();
    }
    MixerLock(const MixerLock&) = delete;
    MixerLock& operator=(const MixerLock&) = delete;

private:
    const Mixer& mixer_;
    bool held_;
};

class SoundDevice final : public win32::ComObject<IDirectSound> {
public:
    explicit SoundDevice(std::shared_ptr<Mixer> mixer) : mixer_(std::move(mixer)) {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return queryChain(iid, object, {&IID_IUnknown, &IID_IDirectSound});
    }

    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD level) override;

private:
    ~SoundDevice() override;
    std::shared_ptr<Mixer> mixer_;
};

class SoundBuffer final : public win32::ComObject<IDirectSoundBuffer> {
public:
    // The caller has validated the description and format.
    SoundBuffer(std::shared_ptr<Mixer> mixer, const DSBUFFERDESC& desc, const WAVEFORMATEX& format);

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return queryChain(iid, object, {&IID_IUnknown, &IID_IDirectSoundBuffer});
    }

    HRESULT GetCaps(LPDSBCAPS caps) override;
    HRESULT GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor) override;
    HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) override;
    HRESULT GetVolume(LONG* volume) override;
    HRESULT GetPan(LONG* pan) override;
    HRESULT GetFrequency(LPDWORD frequency) override;
    HRESULT GetStatus(LPDWORD status) override;
    HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2, LPDWORD bytes2,
                 DWORD flags) override;
    HRESULT Play(DWORD reserved1, DWORD priority, DWORD flags) override;
    HRESULT SetCurrentPosition(DWORD newPosition) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT SetPan(LONG pan) override;
    HRESULT SetFrequency(DWORD frequency) override;
    HRESULT Stop() override;
    HRESULT Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) override;
    HRESULT Restore() override;

private:
    ~SoundBuffer() override;
    void updateGains(); // under the mixer lock
    void decode(DWORD offset, DWORD bytes); // under the mixer lock
    bool ownsRange(const void* part, DWORD bytes) const;

    std::shared_ptr<Mixer> mixer_;
    DWORD flags_;
    WAVEFORMATEX format_;
    DWORD frequency_;
    LONG volume_ = 0;
    LONG pan_ = 0;
    // The bytes the program sees through Lock; the voice plays their decoded
    // copy, refreshed on Unlock, so the audio thread never reads this memory.
    std::vector<BYTE> memory_;
    Voice voice_;
};

bool ValidFormat(const WAVEFORMATEX& format);

} // namespace dsound
