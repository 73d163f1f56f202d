// Secondary buffer methods: memory access through Lock and Unlock, play state,
// position, volume, pan and frequency. Every change the audio thread can see
// is made under the mixer's lock; the mixing itself is in mixer.cpp.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/dsound/dsound_private.h"

namespace dsound {

namespace {

// Keeps each sound twice: memory_ holds the PCM bytes the caller reads and writes, and voice_
// holds the float samples and play state the mixer uses. Lock hands out pointers into memory_, and
// Unlock converts the written range into voice_, so new data becomes audible only after Unlock.
// The constructor registers voice_ with the shared mixer and the destructor removes it. Setters
// check their arguments first and then change voice_ while holding MixerLock, because the audio
// callback may be walking the same voices.
constexpr DWORD kPlayFlags = DSBPLAY_LOOPING;

} // namespace

SoundBuffer::SoundBuffer(std::shared_ptr<Mixer> mixer, const DSBUFFERDESC& desc, const WAVEFORMATEX& format)
    : mixer_(std::move(mixer)),
      flags_(desc.dwFlags | DSBCAPS_LOCSOFTWARE),
      format_(format),
      frequency_(format.nSamplesPerSec)
{
    format_.cbSize = 0;
    // Unsigned 8-bit PCM has its zero level at 0x80, so either fill decodes to 0.0, matching the
    // silent samples assigned below.
    memory_.assign(desc.dwBufferBytes, format.wBitsPerSample == 8 ? 0x80 : 0x00);
    voice_.channels = format.nChannels;
    // Whole frames only: 10 bytes at 4 bytes per frame give 2 frames. CreateSoundBuffer's checks
    // ensure a non-zero block size and at least one frame.
    voice_.frames = desc.dwBufferBytes / format.nBlockAlign;
    voice_.samples.assign(size_t(voice_.frames) * voice_.channels, 0.0f);
    voice_.kernel = std::make_shared<ResampleKernel>(frequency_, mixer_->rate);
    MixerLock hold(*mixer_);
    // Registration comes last because the callback may mix the voice as soon as the lock is
    // released.
    mixer_->voices.push_back(&voice_);
}

SoundBuffer::~SoundBuffer()
{
    // The voice must leave the list before the members are destroyed, since the mixer holds a
    // plain pointer to it.
    MixerLock hold(*mixer_);
    auto& voices = mixer_->voices;
    voices.erase(std::remove(voices.begin(), voices.end(), &voice_), voices.end());
}

HRESULT SoundBuffer::GetCaps(LPDSBCAPS caps)
{
    if (!caps || caps->dwSize != sizeof(DSBCAPS))
        return DSERR_INVALIDPARAM;
    caps->dwFlags = flags_;
    caps->dwBufferBytes = DWORD(memory_.size());
    caps->dwUnlockTransferRate = 0;
    caps->dwPlayCpuOverhead = 0;
    return DS_OK;
}

HRESULT SoundBuffer::GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor)
{
    uint32_t frame;
    {
        MixerLock hold(*mixer_);
        // position is a fixed-point frame number with 32 fraction bits; the shift drops the
        // fraction.
        frame = uint32_t(voice_.position >> 32);
    }
    // The mixer has already taken about one device period past the play cursor.
    const uint64_t ahead =
        mixer_->rate ? (uint64_t(mixer_->periodFrames) * frequency_ + mixer_->rate - 1) / mixer_->rate : 0;
    const DWORD align = format_.nBlockAlign;
    if (playCursor)
        *playCursor = frame * align;
    // One period is converted to source frames, rounded up: 512 device frames at 44100 Hz are 256
    // frames of a 22050 Hz buffer. From frame 900 of 1000 the write cursor wraps to frame 156, or
    // byte 624 at 4 bytes per frame.
    if (writeCursor)
        *writeCursor = DWORD(((frame + ahead) % voice_.frames) * align);
    return DS_OK;
}

HRESULT SoundBuffer::GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten)
{
    // A null format is a size query and needs somewhere to put the answer.
    if (!format) {
        if (!sizeWritten)
            return DSERR_INVALIDPARAM;
        *sizeWritten = sizeof(WAVEFORMATEX);
        return DS_OK;
    }
    if (sizeAllocated < sizeof(WAVEFORMATEX))
        return DSERR_INVALIDPARAM;
    std::memcpy(format, &format_, sizeof format_);
    if (sizeWritten)
        *sizeWritten = sizeof(WAVEFORMATEX);
    return DS_OK;
}

HRESULT SoundBuffer::GetVolume(LONG* volume)
{
    if (!volume)
        return DSERR_INVALIDPARAM;
    if (!(flags_ & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    *volume = volume_;
    return DS_OK;
}

HRESULT SoundBuffer::GetPan(LONG* pan)
{
    if (!pan)
        return DSERR_INVALIDPARAM;
    if (!(flags_ & DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    *pan = pan_;
    return DS_OK;
}

HRESULT SoundBuffer::GetFrequency(LPDWORD frequency)
{
    if (!frequency)
        return DSERR_INVALIDPARAM;
    if (!(flags_ & DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    *frequency = frequency_;
    return DS_OK;
}

HRESULT SoundBuffer::GetStatus(LPDWORD status)
{
    if (!status)
        return DSERR_INVALIDPARAM;
    MixerLock hold(*mixer_);
    *status = (voice_.playing ? DSBSTATUS_PLAYING : 0) | (voice_.playing && voice_.looping ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
}

HRESULT SoundBuffer::Lock(DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2, LPDWORD bytes2,
                          DWORD flags)
{
    if (!part1 || !bytes1)
        return DSERR_INVALIDPARAM;
    const DWORD size = DWORD(memory_.size());
    // The caller's offset is replaced by the current write cursor. DSBLOCK_ENTIREBUFFER changes
    // only the length, so both flags together give the whole buffer starting at that cursor.
    if (flags & DSBLOCK_FROMWRITECURSOR)
        GetCurrentPosition(nullptr, &offset);
    if (flags & DSBLOCK_ENTIREBUFFER)
        bytes = size;
    // With these bounds the range wraps at most once, so two parts always suffice.
    if (bytes == 0 || bytes > size || offset >= size)
        return DSERR_INVALIDPARAM;
    // For a 1000-byte buffer, offset 800 and 400 bytes give 200 bytes at 800 and 200 at the start.
    const DWORD first = std::min(bytes, size - offset);
    *part1 = memory_.data() + offset;
    *bytes1 = first;
    // Without a second pointer the lock ends at the end of the buffer.
    if (part2 && bytes2) {
        *part2 = bytes > first ? memory_.data() : nullptr;
        *bytes2 = bytes - first;
    } else if (part2) {
        *part2 = nullptr;
    } else if (bytes2) {
        *bytes2 = 0;
    }
    return DS_OK;
}

bool SoundBuffer::ownsRange(const void* part, DWORD bytes) const
{
    const BYTE* p = static_cast<const BYTE*>(part);
    const BYTE* begin = memory_.data();
    // The length is compared with the space left after p. A pointer to the very end passes only
    // with zero bytes.
    return p >= begin && p <= begin + memory_.size() && bytes <= size_t(begin + memory_.size() - p);
}

// Converts the touched byte range to float samples, widened to whole frames. With 4-byte frames,
// offset 6 and 4 bytes cover frames 1 and 2. The end is clamped so an incomplete frame at the end
// of memory_ is ignored. The caller holds the mixer lock.
void SoundBuffer::decode(DWORD offset, DWORD bytes)
{
    const DWORD align = format_.nBlockAlign;
    const uint32_t firstFrame = offset / align;
    const uint32_t endFrame =
        std::min<uint32_t>(voice_.frames, uint32_t((uint64_t(offset) + bytes + align - 1) / align));
    const int channels = voice_.channels;
    for (uint32_t f = firstFrame; f < endFrame; ++f) {
        const BYTE* src = memory_.data() + size_t(f) * align;
        float* dst = voice_.samples.data() + size_t(f) * channels;
        for (int c = 0; c < channels; ++c) {
            if (format_.wBitsPerSample == 8) {
                // Maps 0 to -1.0, 128 to 0.0 and 255 to just under 1.0.
                dst[c] = (float(src[c]) - 128.0f) * (1.0f / 128.0f);
            } else {
                // Samples are little-endian; building them from bytes avoids any alignment demand
                // on memory_.
                const int16_t s = int16_t(uint16_t(src[2 * c]) | uint16_t(src[2 * c + 1]) << 8);
                dst[c] = float(s) * (1.0f / 32768.0f);
            }
        }
    }
}

HRESULT SoundBuffer::Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2)
{
    // Both parts are checked before either is decoded, so a bad second part leaves the samples
    // untouched.
    if (!part1 || !ownsRange(part1, bytes1) || (part2 && !ownsRange(part2, bytes2)))
        return DSERR_INVALIDPARAM;
    // One lock spans both parts, so the callback never mixes a wrapped write that is half updated.
    MixerLock hold(*mixer_);
    decode(DWORD(static_cast<BYTE*>(part1) - memory_.data()), bytes1);
    if (part2 && bytes2)
        decode(DWORD(static_cast<BYTE*>(part2) - memory_.data()), bytes2);
    return DS_OK;
}

HRESULT SoundBuffer::Play(DWORD reserved1, DWORD priority, DWORD flags)
{
    // A priority needs deferred voice allocation, which these buffers lack.
    if (reserved1 != 0 || priority != 0 || (flags & ~kPlayFlags))
        return DSERR_INVALIDPARAM;
    if (!mixer_->open)
        return DSERR_UNINITIALIZED;
    if (mixer_->cooperativeLevel == 0)
        return DSERR_PRIOLEVELNEEDED;
    MixerLock hold(*mixer_);
    // A voice stopped before its gains reached their targets would otherwise restart at the old
    // level. Calling Play on a playing voice changes only the looping flag, and position is left
    // alone in both cases.
    if (!voice_.playing) {
        voice_.gainLeft = voice_.targetLeft;
        voice_.gainRight = voice_.targetRight;
    }
    voice_.looping = (flags & DSBPLAY_LOOPING) != 0;
    voice_.playing = true;
    return DS_OK;
}

HRESULT SoundBuffer::SetCurrentPosition(DWORD newPosition)
{
    if (newPosition >= memory_.size())
        return DSERR_INVALIDPARAM;
    MixerLock hold(*mixer_);
    // Rounds down to a frame and clears the fraction: byte 10 at 4 bytes per frame becomes frame
    // 2.
    voice_.position = uint64_t(newPosition / format_.nBlockAlign) << 32;
    return DS_OK;
}

// Recomputes the targets from volume and pan together, as each affects both channels. A silent
// voice takes them at once; a playing one keeps its current gains and gets only new targets. Call
// with the mixer lock held.
void SoundBuffer::updateGains()
{
    GainsFromVolumePan(volume_, pan_, voice_.targetLeft, voice_.targetRight);
    if (!voice_.playing) {
        voice_.gainLeft = voice_.targetLeft;
        voice_.gainRight = voice_.targetRight;
    }
}

HRESULT SoundBuffer::SetVolume(LONG volume)
{
    if (!(flags_ & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    MixerLock hold(*mixer_);
    volume_ = volume;
    updateGains();
    return DS_OK;
}

HRESULT SoundBuffer::SetPan(LONG pan)
{
    if (!(flags_ & DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT)
        return DSERR_INVALIDPARAM;
    MixerLock hold(*mixer_);
    pan_ = pan;
    updateGains();
    return DS_OK;
}

HRESULT SoundBuffer::SetFrequency(DWORD frequency)
{
    if (!(flags_ & DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    // Must precede the range check, which would reject 0.
    if (frequency == DSBFREQUENCY_ORIGINAL)
        frequency = format_.nSamplesPerSec;
    if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX)
        return DSERR_INVALIDPARAM;
    std::shared_ptr<const ResampleKernel> kernel;
    try {
        // Built before locking so the audio callback is not held up, and a failed allocation
        // leaves the old frequency and kernel in place.
        kernel = std::make_shared<ResampleKernel>(frequency, mixer_->rate);
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    {
        MixerLock hold(*mixer_);
        frequency_ = frequency;
        // After the swap the local pointer holds the old kernel, which it releases once the lock
        // is gone.
        voice_.kernel.swap(kernel);
    }
    return DS_OK;
}

HRESULT SoundBuffer::Stop()
{
    MixerLock hold(*mixer_);
    // position is kept, so a later Play resumes from here.
    voice_.playing = false;
    return DS_OK;
}

HRESULT SoundBuffer::Restore()
{
    // Memory in this process is never taken away, so a buffer is never lost.
    return DS_OK;
}

} // namespace dsound
