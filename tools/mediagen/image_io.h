// Images for the generators: an 8-bit RGB pixel block, JPEG encoding and
// decoding through libjpeg, PNG writing through libpng, and whole-file I/O.
// Colour work happens in the generators; this file only moves bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mediagen {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // row 0 is the top, three bytes per pixel

    Image() = default;
    Image(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3, 0) {}
    uint8_t* At(int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    void Set(int x, int y, double r, double g, double b); // channels in [0, 1], clamped and rounded
};

enum class JpegKind { Baseline, Progressive };

struct JpegInfo {
    int components = 0; // in the file, before conversion to RGB
    bool progressive = false;
};

std::vector<uint8_t> EncodeJpeg(const Image& image, JpegKind kind, int quality);
// Decodes to RGB; `info` (may be null) receives what the file's header says.
bool DecodeJpeg(const std::vector<uint8_t>& bytes, Image* image, JpegInfo* info = nullptr);

bool WritePng(const std::string& path, const Image& image);
// A PNG stream of straight RGBA rows (four bytes per pixel, top row first); empty on failure.
std::vector<uint8_t> EncodePngRgba(int width, int height, const std::vector<uint8_t>& rgba);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes);

} // namespace mediagen
