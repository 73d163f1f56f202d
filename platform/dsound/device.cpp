// The device-creation entry and the device object: it opens the SDL audio
// device, runs the audio callback that mixes every playing voice, and creates
// secondary buffers after checking their description. Buffer methods live in
// buffer.cpp.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "platform/dsound/dsound_private.h"

namespace dsound {

namespace {

// Connects the caller's sound objects to one SDL audio device. DirectSoundCreate opens the device
// and fills in a Mixer, which the SoundDevice and the buffers it creates share. From then on SDL
// calls MixCallback on its own thread, and that sums the registered voices into the output.
// Destroying the SoundDevice closes the mixer even if buffers still hold it, after which their
// Play fails because open is false.
constexpr int kPeriodFrames = 512;
// Room reserved up front, not a limit: further voices still fit, but adding them may reallocate
// the list.
constexpr size_t kVoiceCapacity = 16;
// The first version of the description ends before the 3D algorithm.
constexpr DWORD kDescriptionV1Size = offsetof(DSBUFFERDESC, guid3DAlgorithm);
constexpr DWORD kSupportedFlags = DSBCAPS_STATIC | DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN |
                                  DSBCAPS_CTRLVOLUME | DSBCAPS_STICKYFOCUS | DSBCAPS_GLOBALFOCUS |
                                  DSBCAPS_GETCURRENTPOSITION2;
// Known to the interface but not provided: no primary buffer access, no
// hardware voices, no 3D, effects or position notifications.
constexpr DWORD kUnsupportedFlags =
    DSBCAPS_PRIMARYBUFFER | DSBCAPS_LOCHARDWARE | DSBCAPS_CTRL3D | DSBCAPS_CTRLFX | DSBCAPS_CTRLPOSITIONNOTIFY;

void SDLCALL MixCallback(void* user, Uint8* stream, int length)
{
    const Mixer& mixer = *static_cast<const Mixer*>(user);
    float* out = reinterpret_cast<float*>(stream);
    const uint32_t frames = uint32_t(length) / (sizeof(float) * kMixChannels);
    // SDL does not clear the stream for the callback, so it must start silent, and stays so when
    // no voice is registered.
    std::fill(out, out + size_t(frames) * kMixChannels, 0.0f);
    for (Voice* voice : mixer.voices)
        MixVoice(*voice, out, frames);
    // Clamping waits until all voices are in: two voices at 0.8 and 0.7 sum to 1.5 and are cut to
    // 1.0.
    for (size_t i = 0; i < size_t(frames) * kMixChannels; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

bool IsNullGuid(const GUID& g)
{
    static const GUID zero = {};
    return g == zero;
}

} // namespace

Mixer::~Mixer() { close(); }

void Mixer::lock() const { SDL_LockAudioDevice(device); }

void Mixer::unlock() const { SDL_UnlockAudioDevice(device); }

void Mixer::close()
{
    // Makes a second call harmless, which happens when the SoundDevice closes the mixer and the
    // last owner later destroys it.
    if (!open)
        return;
    // The device goes first, ending the callbacks, before the audio subsystem it runs on is
    // released.
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open = false;
    device = 0;
}

bool ValidFormat(const WAVEFORMATEX& f)
{
    if (f.wFormatTag != WAVE_FORMAT_PCM || (f.nChannels != 1 && f.nChannels != 2))
        return false;
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16)
        return false;
    if (f.nSamplesPerSec < DSBFREQUENCY_MIN || f.nSamplesPerSec > DSBFREQUENCY_MAX)
        return false;
    // The derived fields must agree with the basic ones, because buffers divide by nBlockAlign and
    // step through memory with it. Stereo 16-bit at 44100 Hz needs 4 and 176400.
    return f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 && f.nAvgBytesPerSec == f.nSamplesPerSec * f.nBlockAlign;
}

SoundDevice::~SoundDevice() { mixer_->close(); }

HRESULT SoundDevice::SetCooperativeLevel(HWND window, DWORD level)
{
    if (!window || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY)
        return DSERR_INVALIDPARAM;
    // Writing the primary buffer needs a primary buffer, which is not provided.
    if (level == DSSCL_WRITEPRIMARY)
        return DSERR_UNSUPPORTED;
    // Stored in the shared mixer because SoundBuffer::Play looks for it there; 0 is never stored,
    // so Play can treat it as not set.
    mixer_->cooperativeLevel = level;
    return DS_OK;
}

HRESULT SoundDevice::CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer)
{
    if (!buffer || !desc)
        return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer)
        return DSERR_NOAGGREGATION;
    if (desc->dwSize != sizeof(DSBUFFERDESC) && desc->dwSize != kDescriptionV1Size)
        return DSERR_INVALIDPARAM;
    // Tested before the general mask, which would also catch these flags but report them as
    // invalid instead of unsupported.
    if (desc->dwFlags & kUnsupportedFlags)
        return DSERR_UNSUPPORTED;
    if (desc->dwFlags & ~kSupportedFlags)
        return DSERR_INVALIDPARAM;
    // The minimum of 4 bytes equals the largest frame ValidFormat allows, 16-bit stereo, so a
    // buffer has at least one frame.
    if (!desc->lpwfxFormat || desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX)
        return DSERR_INVALIDPARAM;
    WAVEFORMATEX format;
    std::memcpy(&format, desc->lpwfxFormat, sizeof format);
    if (!ValidFormat(format))
        return DSERR_BADFORMAT;
    if (!mixer_->open)
        return DSERR_UNINITIALIZED;
    try {
        *buffer = new SoundBuffer(mixer_, *desc, format);
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    return DS_OK;
}

} // namespace dsound

HRESULT DirectSoundCreate(LPCGUID device, LPDIRECTSOUND* result, LPUNKNOWN outer)
{
    using namespace dsound;
    if (!result)
        return DSERR_INVALIDPARAM;
    *result = nullptr;
    if (outer)
        return DSERR_NOAGGREGATION;
    // Only the default playback device exists.
    if (device && !IsNullGuid(*device))
        return DSERR_NODRIVER;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return DSERR_NODRIVER;

    auto mixer = std::make_shared<Mixer>();
    mixer->voices.reserve(kVoiceCapacity);
    SDL_AudioSpec want = {};
    want.freq = kMixRate;
    want.format = AUDIO_F32SYS;
    want.channels = kMixChannels;
    want.samples = kPeriodFrames;
    want.callback = MixCallback;
    // A raw pointer is enough: the Mixer stays at this address when the shared pointer is moved,
    // and its destructor closes the device.
    want.userdata = mixer.get();
    SDL_AudioSpec have = {};
    // Only rate and period may differ from the request. SDL converts sample format and channel
    // count itself, so MixCallback can count on float stereo.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                                     SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (id == 0) {
        // Balances the SDL_InitSubSystem call above; the mixer's own close would do nothing
        // because open is not set yet.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return DSERR_NODRIVER;
    }
    mixer->device = id;
    mixer->rate = uint32_t(have.freq);
    mixer->periodFrames = have.samples;
    mixer->open = true;
    // SDL opens devices paused. Starting it after the fields are filled in means the callback
    // never sees a half-prepared mixer.
    SDL_PauseAudioDevice(id, 0);
    *result = new SoundDevice(std::move(mixer));
    return DS_OK;
}
