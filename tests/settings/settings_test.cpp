// The saver's settings table and the display settings through LoadSettings and
// SaveSettings, on the real registry store in a temporary folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win32/registry.h"
#include "shell/ocean_saver_app.h"
#include "tests/support/temp_config.h"

namespace {

// The key the app itself has to read and write; the helpers below build every path from it, so a
// mismatch would leave the tests and the app looking at different values.
const char* const saverKey = "Software\\Orlumin Software\\Screensavers\\Tidewander";

// Makes a distinct identifier for each tag, which lands in both the first field and the first byte
// of the last one. The first field is never zero, so no tag gives the all-zero identifier that
// fits every card.
GUID CardId(BYTE tag) { return {0xC0DE0000u + tag, 1, 2, {tag, 9, 8, 7, 6, 5, 4, 3}}; }

// Helpers that fill an app with made-up monitors and adapters and reach the stored values
// directly, past the app. Tests put values in the store before LoadSettings or inspect them after
// SaveSettings, and call FreeAdapterRecords on the app at the end to release what Prepare
// allocated.
class SettingsTest : public ::testing::Test {
protected:
    // monitorAdapters[i]: the adapter of monitor i, -1 for none.
    void Prepare(COceanSaverApp& app, std::initializer_list<int> monitorAdapters)
    {
        // For {0, -1, 1} this makes three monitors and two adapters: adapter 0 points back to
        // monitor 0 and adapter 1 to monitor 2. List an adapter once at most, since a second entry
        // would replace its record pointer.
        for (int adapter : monitorAdapters) {
            MonitorRecord& m = app.monitors[app.monitorCount];
            m = {};
            m.adapterIndex = adapter;
            if (adapter >= 0) {
                app.adapters[adapter] = new AdapterRecord{};
                app.adapters[adapter]->monitorIndex = static_cast<int32_t>(app.monitorCount);
                // Adapter 0 gets CardId(1) and adapter 1 gets CardId(2); the tests on stored
                // identifiers count on this offset of one.
                app.adapters[adapter]->identifier.DeviceIdentifier = CardId(static_cast<BYTE>(adapter + 1));
                // The count is the highest adapter index plus one, whatever the order of the list,
                // so indices should run from 0 without gaps or a counted slot has no record.
                app.adapterCount = std::max<DWORD>(app.adapterCount, static_cast<DWORD>(adapter) + 1);
            }
            // Raised last, because until here the count serves as the index of the monitor being
            // filled in.
            ++app.monitorCount;
        }
    }

    // Creates the key when it is missing, so a test can store values before any app has run. The
    // caller closes the handle. Checks for existence must not use this, as it would make the key
    // they look for.
    HKEY Open(const std::string& sub = "")
    {
        const std::string path = sub.empty() ? std::string(saverKey) : std::string(saverKey) + "\\" + sub;
        HKEY key = nullptr;
        EXPECT_EQ(
            RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        return key;
    }

    // Stores the bytes with exactly the type and size given, which lets tests write malformed
    // values. A failed ASSERT here returns from this helper only; the calling test carries on with
    // the failure recorded.
    void Set(const std::string& sub, const char* name, DWORD type, const void* data, DWORD size)
    {
        HKEY key = Open(sub);
        ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }

    void SetDword(const std::string& sub, const char* name, DWORD value)
    {
        Set(sub, name, REG_DWORD, &value, sizeof value);
    }

    // The per-monitor values of one "Screen %d" subkey, the identifier aside.
    void SetScreen(const std::string& sub, DWORD leaveBlack, DWORD disableHardware, DWORD width, DWORD height,
                   DWORD format)
    {
        SetDword(sub, "Leave Black", leaveBlack);
        SetDword(sub, "Disable Hardware", disableHardware);
        SetDword(sub, "Width", width);
        SetDword(sub, "Height", height);
        SetDword(sub, "Format", format);
    }

    void SetGuid(const std::string& sub, const GUID& id) { Set(sub, "Adapter ID", REG_BINARY, &id, sizeof id); }

    // The value's type, or REG_NONE when missing.
    DWORD TypeOf(const std::string& sub, const char* name)
    {
        // Opens without creating, so asking about a value leaves the store as it was. A missing
        // key gives the same answer as a missing value.
        HKEY key = nullptr;
        const std::string path = sub.empty() ? std::string(saverKey) : std::string(saverKey) + "\\" + sub;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return REG_NONE;
        DWORD type = REG_NONE;
        // Null data and size pointers ask for the type alone, so a value of any length can be
        // queried without a buffer.
        if (RegQueryValueExA(key, name, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
            type = REG_NONE;
        RegCloseKey(key);
        return type;
    }

    // Uses the opening call that does not create, so a true result means that the app or an
    // earlier step made the key.
    bool KeyExists(const std::string& sub)
    {
        HKEY key = nullptr;
        const std::string path = std::string(saverKey) + "\\" + sub;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    // GoogleTest builds a new fixture object for each test, so this member gives every test its
    // own store and no values carry over.
    twtest::TempConfigHome config;
};

// The subkey number is the monitor index plus one: monitors 0 and 2 have adapters and get "Screen
// 1" and "Screen 3", while monitor 1 has none and is skipped.
TEST_F(SettingsTest, WithNoKeyTheDefaultsHoldAndReadingCreatesEmptyScreenKeys)
{
    COceanSaverApp app;
    Prepare(app, {0, -1, 1});
    app.LoadSettings();
    EXPECT_EQ(app.settings.number(SaverSettings::Speed), 0u);
    EXPECT_EQ(app.settings.number(SaverSettings::WaterQuality), 0u);
    EXPECT_EQ(app.settings.number(SaverSettings::WindStrength), 0u);
    EXPECT_STREQ(app.settings.text(SaverSettings::Url), "");
    for (DWORD a = 0; a < 2; ++a) {
        EXPECT_EQ(app.adapters[a]->preferredMode.width, 0u);
        EXPECT_FALSE(app.adapters[a]->leaveBlack);
        EXPECT_FALSE(app.adapters[a]->disableHardware);
    }
    EXPECT_TRUE(KeyExists("Screen 1"));
    EXPECT_FALSE(KeyExists("Screen 2")) << "a monitor without an adapter has no subkey";
    EXPECT_TRUE(KeyExists("Screen 3")) << "numbers follow the monitor index, not the adapter";
    // Loading makes the subkey but puts no values in it; defaults reach the store only through a
    // save.
    EXPECT_EQ(TypeOf("Screen 1", "Width"), static_cast<DWORD>(REG_NONE));
    app.FreeAdapterRecords();
}

// The saving app lives in its own block and a second, freshly prepared one loads, so the values
// checked can only have come through the store. Each adapter gets different settings, which would
// show up a mix-up between the two subkeys.
TEST_F(SettingsTest, SaveThenLoadRoundTripsEveryValue)
{
    {
        COceanSaverApp app;
        Prepare(app, {0, 1});
        app.settings.rows[SaverSettings::Speed].number = 1000;
        app.settings.rows[SaverSettings::WaterQuality].number = 9;
        app.settings.rows[SaverSettings::WindStrength].number = 42;
        app.allScreensSame = 1;
        app.adapters[0]->preferredMode = {800, 600, D3DFMT_R5G6B5};
        app.adapters[1]->leaveBlack = TRUE;
        app.adapters[1]->disableHardware = TRUE;
        app.soundVolume = 31;
        app.soundBalance = 72;
        app.soundMute = 1;
        EXPECT_EQ(app.SaveSettings(), 0);
        app.FreeAdapterRecords();
    }
    EXPECT_EQ(TypeOf("", "URL1"), static_cast<DWORD>(REG_NONE)) << "the external text is never written";
    EXPECT_EQ(TypeOf("Screen 2", "Adapter ID"), static_cast<DWORD>(REG_BINARY));
    const char url[] = "http://example.org/ocean";
    // sizeof counts the terminating zero, which a REG_SZ value is expected to include.
    Set("", "URL1", REG_SZ, url, sizeof url);

    COceanSaverApp app;
    Prepare(app, {0, 1});
    app.LoadSettings();
    EXPECT_EQ(app.settings.number(SaverSettings::Speed), 1000u) << "stored numbers are not limited";
    EXPECT_EQ(app.settings.number(SaverSettings::WaterQuality), 9u);
    EXPECT_EQ(app.settings.number(SaverSettings::WindStrength), 42u);
    EXPECT_STREQ(app.settings.text(SaverSettings::Url), url);
    EXPECT_EQ(app.allScreensSame, 1u);
    EXPECT_EQ(app.adapters[0]->preferredMode.width, 800u);
    EXPECT_EQ(app.adapters[0]->preferredMode.height, 600u);
    EXPECT_EQ(app.adapters[0]->preferredMode.format, static_cast<DWORD>(D3DFMT_R5G6B5));
    EXPECT_FALSE(app.adapters[0]->leaveBlack);
    EXPECT_TRUE(app.adapters[1]->leaveBlack);
    EXPECT_TRUE(app.adapters[1]->disableHardware);
    EXPECT_EQ(app.soundVolume, 31u);
    EXPECT_EQ(app.soundBalance, 72u);
    EXPECT_EQ(app.soundMute, 1u);

    app.SaveSettings();
    app.LoadSettings();
    EXPECT_STREQ(app.settings.text(SaverSettings::Url), url) << "saving leaves URL1 alone";
    app.FreeAdapterRecords();
}

// Screen 2 holds the identifier of card 77 while adapter 1 is card 2, so its mode and hardware
// flag are passed over and only the black-screen choice is taken. Saving then replaces both the
// identifier and the skipped values with this card's own.
TEST_F(SettingsTest, AnotherCardsValuesApplyOnlyLeaveBlackAndTheNextWriteTakesThisCard)
{
    SetGuid("Screen 2", CardId(77));
    SetScreen("Screen 2", 1, 1, 1024, 768, 22);
    // Monitor 1 without an identifier: its mode applies to whatever card drives it.
    SetDword("Screen 1", "Width", 800);
    SetDword("Screen 1", "Height", 600);
    SetDword("Screen 1", "Format", 22);

    COceanSaverApp app;
    Prepare(app, {0, 1});
    app.LoadSettings();
    EXPECT_EQ(app.adapters[0]->preferredMode.width, 800u);
    EXPECT_TRUE(app.adapters[1]->leaveBlack);
    EXPECT_FALSE(app.adapters[1]->disableHardware);
    EXPECT_EQ(app.adapters[1]->preferredMode.width, 0u);

    app.SaveSettings();
    HKEY key = Open("Screen 2");
    GUID stored = {};
    DWORD size = sizeof stored;
    ASSERT_EQ(RegQueryValueExA(key, "Adapter ID", nullptr, nullptr, reinterpret_cast<BYTE*>(&stored), &size),
              ERROR_SUCCESS);
    EXPECT_TRUE(stored == CardId(2));
    // Starts at a value that is neither the stored 1024 nor the expected 0, so a failed query
    // cannot pass for a written zero.
    DWORD width = 99;
    // The query overwrites size with the length it found, so it has to be set again before each
    // read.
    size = sizeof width;
    RegQueryValueExA(key, "Width", nullptr, nullptr, reinterpret_cast<BYTE*>(&width), &size);
    // The load left the preferred width at 0, and the save wrote that over the other card's 1024.
    EXPECT_EQ(width, 0u);
    RegCloseKey(key);
    app.FreeAdapterRecords();
}

// One malformed value: sub is the subkey, empty for the main key, value is the registry name, and
// name labels the case. The data is a std::string so that it can hold zero bytes and any length.
struct BadValue {
    const char* name;
    const char* sub;
    const char* value;
    DWORD type;
    std::string data;
};

// GoogleTest finds this overload by argument type and prints the case's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const BadValue& c, std::ostream* os) { *os << c.name; }

class BadValues : public SettingsTest, public ::testing::WithParamInterface<BadValue> {};

// The fields are preset to values other than zero before loading, so the test tells a value left
// alone from one reset. With 10 stored as the width, for example, 1024 must remain. No identifier
// is stored, so a rejection comes from the value itself and not from a card mismatch.
TEST_P(BadValues, KeepTheDefaults)
{
    const BadValue& c = GetParam();
    Set(c.sub, c.value, c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
    COceanSaverApp app;
    Prepare(app, {0});
    app.settings.rows[SaverSettings::Speed].number = 5;
    std::snprintf(app.settings.rows[SaverSettings::Url].text, 256, "%s", "kept");
    app.adapters[0]->preferredMode = {1024, 768, 22};
    app.LoadSettings();
    EXPECT_EQ(app.settings.number(SaverSettings::Speed), 5u);
    EXPECT_STREQ(app.settings.text(SaverSettings::Url), "kept");
    EXPECT_EQ(app.adapters[0]->preferredMode.width, 1024u);
    EXPECT_EQ(app.adapters[0]->preferredMode.height, 768u);
    EXPECT_EQ(app.adapters[0]->preferredMode.format, 22u);
    EXPECT_EQ(app.allScreensSame, 0u);
    EXPECT_FALSE(app.adapters[0]->leaveBlack);
    app.FreeAdapterRecords();
}

// The four bytes of the number as they lie in memory, the form in which a REG_DWORD is handed to
// the registry call.
std::string Dword(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); }

// Explicit lengths keep the embedded zeros that a plain literal would lose. The long text is 301
// bytes with its terminator, against the 256-byte limit used above. The names become parts of test
// names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadValues,
    ::testing::Values(BadValue{"SpeedAsText", "", "Speed", REG_SZ, std::string("12\0", 3)},
                      BadValue{"SpeedTooLong", "", "Speed", REG_BINARY, std::string(8, '\x01')},
                      BadValue{"SpeedTooShort", "", "Speed", REG_DWORD, std::string(2, '\x01')},
                      BadValue{"UrlAsNumber", "", "URL1", REG_DWORD, Dword(7)},
                      BadValue{"UrlTooLong", "", "URL1", REG_SZ, std::string(300, 'u') + '\0'},
                      BadValue{"AllScreensSameAsBinary", "", "AllScreensSame", REG_BINARY, std::string(4, '\x01')},
                      BadValue{"LeaveBlackAsText", "Screen 1", "Leave Black", REG_SZ, std::string("1\0", 2)},
                      BadValue{"WidthOutOfRange", "Screen 1", "Width", REG_DWORD, Dword(0xFFFFFFFF)},
                      BadValue{"WidthTooSmall", "Screen 1", "Width", REG_DWORD, Dword(10)},
                      BadValue{"FormatUnknown", "Screen 1", "Format", REG_DWORD, Dword(80)},
                      BadValue{"HeightWrongSize", "Screen 1", "Height", REG_BINARY, std::string(16, '\x02')}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a stored identifier of 16 zero bytes, or none at all, fits every card;
// one of another size or type names some card that is not this one.
TEST_F(SettingsTest, AnAdapterIdOfTheWrongFormIsAnotherCards)
{
    // Equals the identifier Prepare gives adapter 0. The twenty-byte case starts with these same
    // 16 bytes and the REG_DWORD case holds exactly them, yet both must be refused: size and type
    // count as well as content.
    const GUID mine = CardId(1);
    const GUID zero = {};
    struct Case {
        const char* what;
        DWORD type;
        std::string bytes; // empty with stored false: no value
        bool stored;
        bool modeApplies;
    } const cases[] = {
        {"none stored", REG_BINARY, "", false, true},
        {"this card's", REG_BINARY, std::string(reinterpret_cast<const char*>(&mine), 16), true, true},
        {"all zero", REG_BINARY, std::string(reinterpret_cast<const char*>(&zero), 16), true, true},
        {"another card's", REG_BINARY, std::string(16, '\x5a'), true, false},
        {"four bytes", REG_BINARY, std::string("\x01\x02\x03\x04", 4), true, false},
        {"four zero bytes", REG_BINARY, std::string(4, '\0'), true, false},
        {"twenty bytes", REG_BINARY, std::string(reinterpret_cast<const char*>(&mine), 16) + "abcd", true, false},
        {"empty", REG_BINARY, "", true, false},
        {"this card's as a number", REG_DWORD, std::string(reinterpret_cast<const char*>(&mine), 16), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new store for each case, in place of the fixture's, so an identifier written by one
        // case cannot decide the next.
        twtest::TempConfigHome fresh;
        if (c.stored)
            Set("Screen 1", "Adapter ID", c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
        // Every value differs from its default, so a width of 0 or a cleared hardware flag after
        // loading shows that the stored one was passed over.
        SetScreen("Screen 1", 1, 1, 800, 600, 23);
        COceanSaverApp app;
        Prepare(app, {0});
        app.LoadSettings();
        EXPECT_TRUE(app.adapters[0]->leaveBlack) << "applies whatever card wrote it";
        EXPECT_EQ(app.adapters[0]->preferredMode.width, c.modeApplies ? 800u : 0u);
        EXPECT_EQ(app.adapters[0]->disableHardware, c.modeApplies ? TRUE : FALSE);
        app.FreeAdapterRecords();
    }
}

} // namespace
