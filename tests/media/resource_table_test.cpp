// The installed resource table as the program sees it: every media id is found
// under the type name "DDS" with the committed file's bytes, nothing else is,
// and the string table holds the system's texts.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/resource_table.h"
#include "media/embedded_resources.h"
#include "platform/win32/icons.h"
#include "platform/win32/window.h"
#include "tests/media/media_test_support.h"

namespace {

// Checks the installed module resources through the Win32-style calls and through
// FindEmbeddedResource, against files read from the media directory. The kMedia rows pair each id
// with its file and drive both the byte comparison and the expected resource count. The fixture
// installs the table before each test and removes it afterwards, because the lookups depend on
// that module-wide setting. Separate tests cover the icon, the string table and lookups with no
// table installed.
struct MediaFile {
    WORD id;
    const char* file;
};

// The number in each file name repeats the id. A new media resource needs a row here, since the
// resource count is compared with this table's size.
const MediaFile kMedia[] = {
    {107, "sky_107_posx.jpg"},    {108, "sky_108_negx.jpg"}, {109, "sky_109_posy.jpg"}, {110, "sky_110_negy.jpg"},
    {111, "sky_111_posz.jpg"},    {112, "sky_112_negz.jpg"}, {139, "sail_139.x"},       {140, "yacht_140.x"},
    {141, "yacht_atlas_141.jpg"}, {145, "surf_145.wav"},     {149, "water_149.fx"},
};

class ResourceTableTest : public ::testing::Test {
protected:
    void SetUp() override { win32::SetModuleResources(&media::ModuleResourceTable()); }
    void TearDown() override { win32::SetModuleResources(nullptr); }
};

// Reads every resource by both routes, the Win32 calls and the helper, and expects the same memory
// from each.
TEST_F(ResourceTableTest, EveryMediaIdHoldsTheCommittedFile)
{
    for (const MediaFile& m : kMedia) {
        SCOPED_TRACE(m.file);
        const std::vector<uint8_t> file = media_test::ReadMediaFile(m.file);
        // An unreadable file comes back empty, and comparing zero bytes would prove nothing.
        ASSERT_FALSE(file.empty());

        HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(m.id), "DDS");
        ASSERT_NE(resource, nullptr);
        // Fatal, because the memcmp below reads file.size() bytes from the resource and would run
        // past a shorter one.
        ASSERT_EQ(SizeofResource(nullptr, resource), file.size());
        const void* locked = LockResource(LoadResource(nullptr, resource));
        ASSERT_NE(locked, nullptr);
        EXPECT_EQ(std::memcmp(locked, file.data(), file.size()), 0);

        DWORD size = 0;
        const BYTE* bytes = FindEmbeddedResource(m.id, &size);
        // Compares addresses, not contents: both routes must lead to the same storage.
        EXPECT_EQ(bytes, locked) << "used in place, never copied";
        EXPECT_EQ(size, file.size());
    }
}

TEST_F(ResourceTableTest, OnlyTheMediaIdsUnderTheirTypeNameAreFound)
{
    // Eleven media rows and one icon make 12.
    EXPECT_EQ(media::ModuleResourceTable().resourceCount, std::size(kMedia) + 1) << "the media and the icon";
    // A nonzero start value shows that the failed lookup really writes 0 to the size.
    DWORD size = 123;
    EXPECT_EQ(FindEmbeddedResource(0, &size), nullptr);
    EXPECT_EQ(size, 0u);
    // These ids lie just outside the used ones, such as 106 below 107 and 113 above 112, plus the
    // largest WORD. They also pass a null size pointer, which the lookup has to accept.
    for (WORD id : {WORD(106), WORD(113), WORD(138), WORD(142), WORD(150), WORD(0xFFFF)})
        EXPECT_EQ(FindEmbeddedResource(id, nullptr), nullptr) << id;
    // Type names compare without case, as Windows does; any other name or a numeric type finds nothing.
    EXPECT_NE(FindResourceA(nullptr, MAKEINTRESOURCEA(141), "dds"), nullptr);
    for (const char* type : {"RCDATA", "DDS ", "JPG", ""})
        EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(141), type), nullptr) << type;
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(141), MAKEINTRESOURCEA(10)), nullptr);
}

TEST_F(ResourceTableTest, IconIsResource101OfItsOwnTypeWithEverySize)
{
    const std::vector<uint8_t> file = media_test::ReadMediaFile("tidewander_101.ico");
    HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(101), "ICON");
    ASSERT_NE(resource, nullptr);
    ASSERT_EQ(SizeofResource(nullptr, resource), file.size());
    EXPECT_EQ(std::memcmp(LockResource(LoadResource(nullptr, resource)), file.data(), file.size()), 0);
    EXPECT_EQ(FindEmbeddedResource(101, nullptr), nullptr) << "not one of the DDS media";

    HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(101));
    ASSERT_NE(icon, nullptr);
    // The default icon must be the very handle that loading id 101 returns.
    EXPECT_EQ(win32::DefaultModuleIcon(), icon);
    std::vector<int> sizes;
    for (const win32::IconImage& image : win32::IconImagesOf(icon)) {
        EXPECT_EQ(image.width, image.height);
        // Four bytes per pixel, so a 16 x 16 image has 1024. The cast makes the multiplication run
        // in size_t.
        EXPECT_EQ(image.rgba.size(), size_t(image.width) * image.height * 4);
        sizes.push_back(image.width);
        // A rounded tile: the corner is clear, the middle opaque.
        EXPECT_EQ(image.rgba[3], 0) << image.width;
        // Row times width plus column gives the pixel, times 4 its first byte, plus 3 its alpha.
        // For 16 x 16 that is (8 * 16 + 8) * 4 + 3 = 547.
        EXPECT_EQ(image.rgba[(size_t(image.height / 2) * image.width + image.width / 2) * 4 + 3], 255) << image.width;
    }
    // The vector comparison also fixes the order, smallest first, and rules out missing or
    // repeated sizes.
    EXPECT_EQ(sizes, (std::vector<int>{16, 22, 24, 32, 48, 64, 128, 256}));
}

TEST_F(ResourceTableTest, NothingIsFoundBeforeTheTableIsInstalled)
{
    // Takes out the table that SetUp has just installed; the second removal in TearDown changes
    // nothing.
    win32::SetModuleResources(nullptr);
    EXPECT_EQ(FindEmbeddedResource(141, nullptr), nullptr);
    char text[32] = "unchanged";
    EXPECT_EQ(LoadStringA(nullptr, 1000, text, sizeof text), 0);
}

TEST_F(ResourceTableTest, StringTableHoldsTheTitleErrorAndDisplayTexts)
{
    // Builds the full list of expected ids: 1 + 13 + 13 = 27.
    std::vector<UINT> ids = {1000};
    for (UINT id = 2100; id <= 2112; ++id)
        ids.push_back(id);
    for (UINT id = 2200; id <= 2212; ++id)
        ids.push_back(id);
    // With 27 distinct ids that all load below, an equal count leaves no room for an unexpected
    // entry.
    EXPECT_EQ(media::ModuleResourceTable().stringCount, ids.size());
    char text[512];
    for (UINT id : ids)
        EXPECT_GT(LoadStringA(nullptr, id, text, sizeof text), 0) << id;
    // Ids next to the three ranges, where an off-by-one in the table would show.
    for (UINT id : {999u, 2099u, 2113u, 2199u, 2213u, 2214u})
        EXPECT_EQ(LoadStringA(nullptr, id, text, sizeof text), 0) << id;

    struct Expected {
        UINT id;
        const char* text;
    };
    const Expected samples[] = {
        {1000, "Ocean"},
        {2101, "Direct3D 8.0 could not be initialized.  Please install the latest version of DirectX."},
        {2108, "Could not load required media."},
        {2112, "No preview available"},
        {2212, "The screen saver cannot be displayed on this monitor."},
    };
    for (const Expected& e : samples) {
        // Fatal, so that a failed load cannot leave the previous sample's text to be compared.
        ASSERT_GT(LoadStringA(nullptr, e.id, text, sizeof text), 0);
        EXPECT_STREQ(text, e.text);
    }
    // A short buffer truncates and terminates.
    char small[6];
    // Six bytes hold five characters and the terminator. The return value counts the characters
    // copied, without the terminator.
    EXPECT_EQ(LoadStringA(nullptr, 2112, small, sizeof small), 5);
    EXPECT_STREQ(small, "No pr");
}

} // namespace
