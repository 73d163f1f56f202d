// The surf loop: breaking waves and their wash over a distant roar, written as
// a canonical 44-byte-header RIFF WAVE (PCM, mono, 11025 Hz, 16-bit).
// Playback and looping are the sound player's business.
#pragma once

#include <cstdint>
#include <vector>

namespace mediagen {

constexpr int kSurfSampleRate = 11025;
constexpr int kSurfDataBytes = 187000;

std::vector<uint8_t> SurfWave();

} // namespace mediagen
