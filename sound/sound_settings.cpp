// Registry form of the sound values; see sound_settings.h.
#include "sound/sound_settings.h"

#include "platform/win32/registry.h"

namespace {

constexpr char kVolumeName[] = "Dolphin Sound";
constexpr char kBalanceName[] = "Sound Balance";
constexpr char kMuteName[] = "Mute";

// A value of exactly four bytes replaces the member, whatever its type; any
// other value, or none, leaves it as it was.
void QueryDword(HKEY key, const char* name, DWORD& member)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size) == ERROR_SUCCESS &&
        size == sizeof value)
        member = value;
}

void SetDword(HKEY key, const char* name, DWORD value)
{
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

} // namespace

void ReadSoundSettings(HKEY key, SoundSettings& values)
{
    QueryDword(key, kBalanceName, values.soundBalance);
    QueryDword(key, kVolumeName, values.soundVolume);
    QueryDword(key, kMuteName, values.soundMute);
    if (values.soundVolume == 0 || values.soundVolume > 101)
        values.soundVolume = 101;
    if (values.soundBalance == 0 || values.soundBalance > 101)
        values.soundBalance = 51;
}

void WriteSoundSettings(HKEY key, const SoundSettings& values)
{
    SetDword(key, kVolumeName, values.soundVolume);
    SetDword(key, kBalanceName, values.soundBalance);
    SetDword(key, kMuteName, values.soundMute);
}
