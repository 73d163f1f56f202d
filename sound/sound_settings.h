// The registry form of the saver's three sound values: "Dolphin Sound" and
// "Sound Balance" hold the player's 0..100 volume and balance plus one, "Mute"
// is 1 for silence. The values themselves are members of the application
// object (0, 50 and 0 before reading); the key is opened by the settings store.
#pragma once

#include "platform/win32/types.h"

// Reads the values present under the open key into the members, then corrects
// a volume or balance outside 1..101 (to 101 and 51).
void ReadSoundSettings(HKEY key, DWORD& soundVolume, DWORD& soundBalance, DWORD& soundMute);
// Returns the first write that failed, or ERROR_SUCCESS.
LONG WriteSoundSettings(HKEY key, DWORD soundVolume, DWORD soundBalance, DWORD soundMute);
