// The sound values through the real registry store in a temporary folder:
// the corrections on reading, which stored forms are taken, and the form
// that writing leaves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32/registry.h"
#include "sound/sound_settings.h"

namespace {

// Values are put into a registry key under a fresh folder, passed through ReadSoundSettings or
// WriteSoundSettings, and compared with what comes out. The fixture opens the key before each test
// and removes the folder afterwards, so no stored value carries over to the next one. Read cases
// store raw bytes of a chosen type and size, which lets them hold forms that writing would not
// produce. The write test checks the stored form directly and then reads it back.
constexpr char kSaverKey[] = "Software\\Orlumin Software\\Screensavers\\Tidewander";

struct StoredValue {
    const char* name;
    DWORD type;
    std::vector<BYTE> bytes;
};

// Copies the number in the machine's own byte order, the form in which a REG_DWORD is handed to
// the registry calls.
StoredValue Dword(const char* name, DWORD v)
{
    std::vector<BYTE> b(4);
    std::memcpy(b.data(), &v, 4);
    return {name, REG_DWORD, b};
}

class SoundSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tw-sound-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // mkdtemp replaces the X's inside pattern itself, so the folder's real name is known only
        // after the call.
        root_ = pattern;
        // Must be set before the key is created, or the store would not land in the temporary
        // folder.
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSaverKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override
    {
        RegCloseKey(key);
        unsetenv("XDG_CONFIG_HOME");
        // The error_code form of remove_all reports a failure here instead of throwing out of the
        // teardown.
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }

    void store(const StoredValue& v)
    {
        ASSERT_EQ(RegSetValueExA(key, v.name, 0, v.type, v.bytes.data(), DWORD(v.bytes.size())), ERROR_SUCCESS);
    }

    std::string root_;
    HKEY key = nullptr;
};

struct ReadCase {
    const char* name;
    std::vector<StoredValue> stored;
    DWORD volume, balance, mute;
};

class SoundSettingsReadTest : public SoundSettingsTest, public ::testing::WithParamInterface<ReadCase> {};

// Starts from the values the application holds before reading: 0, 50, 0.
TEST_P(SoundSettingsReadTest, TakesFourByteValuesAndCorrectsTheRange)
{
    for (const StoredValue& v : GetParam().stored)
        store(v);
    // These act as defaults for values that are absent. Balance 50 is in range and survives, but
    // volume 0 is not, so an empty key yields 101.
    DWORD volume = 0, balance = 50, mute = 0;
    ReadSoundSettings(key, volume, balance, mute);
    EXPECT_EQ(volume, GetParam().volume);
    EXPECT_EQ(balance, GetParam().balance);
    EXPECT_EQ(mute, GetParam().mute);
}

// Volume and balance are valid from 1 to 101: 0 and 102 turn into 101 for volume and 51 for
// balance, while mute passes through unchanged, even as 2. Size decides what is read, not type:
// the binary bytes 30, 0, 0, 0 count as 30, whereas values of 3, 8 and 1 bytes are passed over and
// the defaults apply.
INSTANTIATE_TEST_SUITE_P(
    , SoundSettingsReadTest,
    ::testing::Values(
        // A missing balance keeps the one-left-of-centre 50; an invalid one becomes the centre 51.
        ReadCase{"FirstRun", {}, 101, 50, 0},
        ReadCase{"InRange", {Dword("Dolphin Sound", 1), Dword("Sound Balance", 101), Dword("Mute", 1)}, 1, 101, 1},
        ReadCase{"UpperEnds", {Dword("Dolphin Sound", 101), Dword("Sound Balance", 1)}, 101, 1, 0},
        ReadCase{"VolumeZero", {Dword("Dolphin Sound", 0)}, 101, 50, 0},
        ReadCase{"Volume102", {Dword("Dolphin Sound", 102)}, 101, 50, 0},
        ReadCase{"BalanceZero", {Dword("Sound Balance", 0)}, 101, 51, 0},
        ReadCase{"Balance102", {Dword("Sound Balance", 102)}, 101, 51, 0},
        ReadCase{"MuteIsNotCorrected", {Dword("Mute", 2)}, 101, 50, 2},
        ReadCase{"AnyTypeOfFourBytes", {{"Sound Balance", REG_BINARY, {30, 0, 0, 0}}}, 101, 30, 0},
        ReadCase{"OtherSizesAreIgnored",
                 {{"Dolphin Sound", REG_SZ, {'4', '0', 0}},
                  {"Sound Balance", REG_BINARY, {20, 0, 0, 0, 0, 0, 0, 0}},
                  {"Mute", REG_BINARY, {1}}},
                 101,
                 50,
                 0}),
    [](const auto& info) { return std::string(info.param.name); });

// 17 and 83 lie inside the valid range, so reading corrects nothing, and they differ, so swapped
// names would show.
TEST_F(SoundSettingsTest, WritesThreeDwordsThatReadBackUnchanged)
{
    WriteSoundSettings(key, 17, 83, 1);
    for (const auto& [name, expected] : {std::pair{"Dolphin Sound", 17u}, {"Sound Balance", 83u}, {"Mute", 1u}}) {
        // size goes in as the room available and comes back as the stored length, which is why it
        // is set anew for each value.
        DWORD type = 0, value = 0, size = sizeof value;
        ASSERT_EQ(RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size), ERROR_SUCCESS)
            << name;
        EXPECT_EQ(type, DWORD(REG_DWORD)) << name;
        EXPECT_EQ(size, 4u) << name;
        EXPECT_EQ(value, expected) << name;
    }
    DWORD volume = 0, balance = 50, mute = 0;
    ReadSoundSettings(key, volume, balance, mute);
    EXPECT_EQ(volume, 17u);
    EXPECT_EQ(balance, 83u);
    EXPECT_EQ(mute, 1u);
}

} // namespace
