// mediagen: `mediagen generate DIR` writes every media file into DIR;
// `mediagen preview MEDIA_DIR OUT_DIR` renders preview pictures of them.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/mediagen/atlas.h"
#include "tools/mediagen/effect_text.h"
#include "tools/mediagen/icon.h"
#include "tools/mediagen/image_io.h"
#include "tools/mediagen/preview.h"
#include "tools/mediagen/sky.h"
#include "tools/mediagen/surf.h"
#include "tools/mediagen/xfile_writer.h"
#include "tools/mediagen/yacht_model.h"

namespace {

using namespace mediagen;

// Turns the generators' results into files under one directory, or hands a finished directory to
// the preview renderer. Generate runs the parts chosen on the command line and sends their results
// through Write, which creates the folder it needs and reports failures to stderr. The outcomes
// are gathered into one flag that main turns into the exit status: 0 for success, 1 for a failure,
// 2 for wrong usage.
bool Write(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes)
{
    // The error code is not looked at, since a folder that could not be made shows up as a failed
    // write.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(dir + "/" + name).parent_path(), error);
    // The encoders signal failure with an empty vector, so that counts as an error here instead of
    // leaving a zero-byte file.
    if (bytes.empty() || !WriteFile(dir + "/" + name, bytes)) {
        std::fprintf(stderr, "mediagen: cannot write %s/%s\n", dir.c_str(), name.c_str());
        return false;
    }
    return true;
}

bool Generate(const std::string& dir, const std::string& only)
{
    // RenderPreviews opens the same file names from its own list, and the position in both lists
    // is the face number, so a rename or reorder must be done in both.
    static const char* const skyNames[6] = {"sky_107_posx.jpg", "sky_108_negx.jpg", "sky_109_posy.jpg",
                                            "sky_110_negy.jpg", "sky_111_posz.jpg", "sky_112_negz.jpg"};
    // Updates use &=, which evaluates its right side even after a failure, so one failed file does
    // not keep the later ones from being written.
    bool ok = true;
    auto wanted = [&](const char* part) { return only.empty() || only == part; };
    if (wanted("sky")) {
        for (int face = 0; face < 6; ++face) {
            // Face 109 is the one baseline image among the sky faces.
            const JpegKind kind = face == 2 ? JpegKind::Baseline : JpegKind::Progressive;
            ok &= Write(dir, skyNames[face], EncodeJpeg(RenderSkyFace(face, kSkyFaceSize), kind, 92));
        }
    }
    if (wanted("atlas"))
        ok &= Write(dir, "yacht_atlas_141.jpg", EncodeJpeg(RenderYachtAtlas(), JpegKind::Progressive, 92));
    if (wanted("mesh")) {
        ok &= Write(dir, "yacht_140.x", WriteBinaryXFile(BuildYachtMeshes()));
        ok &= Write(dir, "sail_139.x", WriteSailTextXFile(BuildSailMesh()));
    }
    if (wanted("sound"))
        ok &= Write(dir, "surf_145.wav", SurfWave());
    if (wanted("effect"))
        ok &= Write(dir, "water_149.fx", WaterEffectText());
    if (wanted("icon")) {
        ok &= Write(dir, "tidewander_101.ico", IconFile());
        // The icon theme's layout, as the install copies it under share/icons.
        for (int size : kIconSizes) {
            const std::string edge = std::to_string(size);
            ok &= Write(dir, "icons/hicolor/" + edge + "x" + edge + "/apps/tidewander.png", IconPng(size));
        }
        const std::string svg = IconSvg();
        ok &= Write(dir, "icons/hicolor/scalable/apps/tidewander.svg", std::vector<uint8_t>(svg.begin(), svg.end()));
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "generate") == 0)
        return Generate(argv[2], argc >= 4 ? argv[3] : "") ? 0 : 1;
    if (argc == 4 && std::strcmp(argv[1], "preview") == 0)
        return RenderPreviews(argv[2], argv[3]) ? 0 : 1;
    std::fprintf(stderr,
                 "usage: mediagen generate DIR [sky|atlas|mesh|sound|effect|icon]\n"
                 "       mediagen preview MEDIA_DIR OUT_DIR\n");
    return 2;
}
