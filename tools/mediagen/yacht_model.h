// The yacht's geometry: the hull with deck, cabin, keel, rig and fittings
// ("obj0"), the boom ("Box01", "ChamferCyl01"), and the mainsail. Positions in
// model units, y up, the hull's length along z with the bow at +z.
// Writing them as X files is xfile_writer's work.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mediagen {

struct Mesh {
    std::string name;
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> normals;
    std::vector<std::array<float, 2>> uvs;
    std::vector<std::array<uint32_t, 3>> faces;
};

// The three top-level meshes of the yacht, in file order.
std::vector<Mesh> BuildYachtMeshes();
Mesh BuildSailMesh();

// The hull's paint is mapped by model height: the atlas v that shows height y,
// and back. The model floats with its waterline at this height.
constexpr double kWaterlineY = 10.0;
double HullTextureV(double y);
double HullHeightAtTextureV(double v);

// Atlas regions (u0, v0, u1, v1) shared by the model and the atlas painter.
struct AtlasRect {
    double u0, v0, u1, v1;
};
extern const AtlasRect kAtlasHull; // painted planking, waterline stripes, antifouling
extern const AtlasRect kAtlasDeck; // laid deck planks, running along u
extern const AtlasRect kAtlasSail; // sail cloth: u along the luff, v along the foot
extern const AtlasRect kAtlasCabin; // cabin sides with portlights
extern const AtlasRect kAtlasVarnish; // varnished brightwork
extern const AtlasRect kAtlasMetal; // spars and stainless fittings
extern const AtlasRect kAtlasWhite; // cabin top, non-skid paint
extern const AtlasRect kAtlasDark; // keel and rudder, dark antifouling
extern const AtlasRect kAtlasFlag; // the burgee
extern const AtlasRect kAtlasEnsign; // the ensign

} // namespace mediagen
