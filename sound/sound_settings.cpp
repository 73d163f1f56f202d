// Registry form of the sound values; see sound_settings.h. Each value is read
// through a local word so that a stored value of another size changes nothing.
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

LONG SetDword(HKEY key, const char* name, DWORD value)
{
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

} // namespace

void ReadSoundSettings(HKEY key, DWORD& soundVolume, DWORD& soundBalance, DWORD& soundMute)
{
    QueryDword(key, kBalanceName, soundBalance);
    QueryDword(key, kVolumeName, soundVolume);
    QueryDword(key, kMuteName, soundMute);
    if (soundVolume == 0 || soundVolume > 101)
        soundVolume = 101;
    if (soundBalance == 0 || soundBalance > 101)
        soundBalance = 51;
}

LONG WriteSoundSettings(HKEY key, DWORD soundVolume, DWORD soundBalance, DWORD soundMute)
{
    // Each is written whatever the others did; the first failure is returned.
    const LONG results[] = {SetDword(key, kVolumeName, soundVolume), SetDword(key, kBalanceName, soundBalance),
                            SetDword(key, kMuteName, soundMute)};
    for (LONG result : results)
        if (result != ERROR_SUCCESS)
            return result;
    return ERROR_SUCCESS;
}
