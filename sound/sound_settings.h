// The three sound values of the saver and their registry form: volume and
// balance as the player's 0..100 values plus one, and the mute flag. The key
// is opened and closed by the settings store; the dialog is elsewhere.
#pragma once

#include "platform/win32/types.h"

struct SoundSettings {
    DWORD soundVolume = 0;   // "Dolphin Sound": 1 (-30 dB) to 101 (full)
    DWORD soundBalance = 50; // "Sound Balance": 1 left, 51 centre, 101 right
    DWORD soundMute = 0;     // "Mute": 1 silent; the saver plays only for 0
};

// Reads the values present under the open key and corrects those out of range.
void ReadSoundSettings(HKEY key, SoundSettings& values);
void WriteSoundSettings(HKEY key, const SoundSettings& values);
