// The surf player; see ambient_sound.h. The wave resource is read at the fixed
// offsets of the canonical 44-byte RIFF header, after checking that the sizes
// it states lie inside the resource.
#include "sound/ambient_sound.h"

#include <cstring>
#include <utility>

#include "platform/win32/module_resources.h"

namespace {

constexpr DWORD kHeaderBytes = 44;

WORD Read16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }

DWORD Read32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

// The resource's bytes, or null when it is missing or empty.
const BYTE* FindWave(WORD id, DWORD& size)
{
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), "DDS");
    if (!found)
        return nullptr;
    size = SizeofResource(nullptr, found);
    if (size == 0)
        return nullptr;
    HGLOBAL loaded = LoadResource(nullptr, found);
    return loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
}

} // namespace

CAmbientSound::~CAmbientSound() { Close(); }

void CAmbientSound::Create(HWND window, int volumeValue, int panValue)
{
    // A device held from an earlier Create is given up with its buffer.
    Close();
    if (FAILED(DirectSoundCreate(nullptr, &soundDevice, nullptr)))
        return;
    if (FAILED(soundDevice->SetCooperativeLevel(window, DSSCL_NORMAL))) {
        Close();
        return;
    }
    initialized = true;
    SetVolumeValue(volumeValue);
    SetPanValue(panValue);
}

void CAmbientSound::ReleaseBuffer()
{
    if (!buffer)
        return;
    buffer->Stop();
    buffer.reset();
}

void CAmbientSound::Start(WORD resourceId, bool prepareOnly)
{
    if (!initialized)
        return;
    // Every device reset starts the surf again: one buffer at a time, so
    // copies never pile up.
    ReleaseBuffer();

    DWORD size = 0;
    const BYTE* wave = FindWave(resourceId, size);
    if (!wave || size < kHeaderBytes)
        return;
    const DWORD dataBytes = Read32(wave + 40);
    if (dataBytes > size - kHeaderBytes)
        return;

    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = Read16(wave + 22);
    format.nSamplesPerSec = Read32(wave + 24);
    format.nAvgBytesPerSec = Read32(wave + 28);
    format.nBlockAlign = Read16(wave + 32);
    format.wBitsPerSample = Read16(wave + 34);
    format.cbSize = 0;
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = dataBytes;
    desc.lpwfxFormat = &format;

    win32::ComPtr<IDirectSoundBuffer> created;
    if (FAILED(soundDevice->CreateSoundBuffer(&desc, &created, nullptr)) || !created)
        return;
    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD bytes1 = 0, bytes2 = 0;
    if (FAILED(created->Lock(0, dataBytes, &part1, &bytes1, &part2, &bytes2, 0)))
        return;
    std::memcpy(part1, wave + kHeaderBytes, bytes1);
    created->Unlock(part1, bytes1, part2, bytes2);
    buffer = std::move(created);

    SetVolumeValue(volume);
    SetPanValue(pan);
    if (!prepareOnly)
        buffer->Play(0, 0, DSBPLAY_LOOPING);
}

void CAmbientSound::SetStopped(bool stop)
{
    if (!buffer)
        return;
    if (stop)
        buffer->Stop();
    else
        buffer->Play(0, 0, DSBPLAY_LOOPING);
}

void CAmbientSound::SetVolumeValue(int value)
{
    volume = value;
    if (buffer)
        buffer->SetVolume((value - 100) * 30);
}

void CAmbientSound::SetPanValue(int value)
{
    pan = value;
    if (buffer)
        buffer->SetPan((value - 50) * 100);
}

void CAmbientSound::Close()
{
    buffer.reset();
    soundDevice.reset();
    initialized = false;
}
