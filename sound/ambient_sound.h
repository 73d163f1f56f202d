// CAmbientSound: the looping surf player. It opens the default DirectSound
// device for a window, copies one embedded wave resource into a secondary
// buffer and plays it looping at a volume and balance given as 0..100 values.
// Which values it gets and when it starts is the caller's business.
#pragma once

#include "platform/dsound/dsound.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/types.h"

class CAmbientSound {
public:
    CAmbientSound() = default;
    ~CAmbientSound();
    CAmbientSound(const CAmbientSound&) = delete;
    CAmbientSound& operator=(const CAmbientSound&) = delete;

    void Create(HWND window, int volume, int pan);
    void Start(WORD resourceId, bool prepareOnly);
    void SetStopped(bool stop);
    void SetVolumeValue(int value);
    void SetPanValue(int value);
    void Close();

    int volume = 0; // 0 (-30 dB) to 100 (full)
    int pan = 0; // 0 left, 50 centred, 100 right; given by Create
    bool initialized = false;
    win32::ComPtr<IDirectSound> soundDevice;
    win32::ComPtr<IDirectSoundBuffer> buffer;

private:
    void ReleaseBuffer();
};
