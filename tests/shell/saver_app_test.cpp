// The application objects' construction and the start-up and dispatch paths
// that need no window or device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/win32/crt_random.h"
#include "media/resource_ids.h"
#include "platform/win32/module_resources.h"
#include "platform/win32/process.h"
#include "shell/ocean_saver_app.h"

namespace {

// The single string of the test's resource table. The ocean application takes its title from here,
// while the framework class keeps "Screen Saver" although the same table is installed.
const win32::StringEntry strings[] = {{titleStringId, "Ocean"}};

class SaverAppTest : public testing::Test {
protected:
    void SetUp() override
    {
        table.strings = strings;
        table.stringCount = 1;
        // The table is handed over by address. It is a fixture member, so it stays alive until
        // TearDown passes null.
        win32::SetModuleResources(&table);
    }
    void TearDown() override { win32::SetModuleResources(nullptr); }
    win32::ModuleResources table;
};

TEST_F(SaverAppTest, FrameworkDefaults)
{
    CSaverApp app;
    // Construction alone publishes the object through the global pointer, with no separate call to
    // register it.
    EXPECT_EQ(saverAppForWindowProc, &app);
    EXPECT_STREQ(app.title, "Screen Saver");
    EXPECT_STREQ(app.registryPath, "");
    EXPECT_EQ(app.leastDepthBits, 16u);
    EXPECT_EQ(app.leastStencilBits, 0u);
    EXPECT_FALSE(app.needsDepthBuffer);
    EXPECT_FALSE(app.errorRecorded);
    EXPECT_EQ(app.soundVolume, 0u);
    EXPECT_EQ(app.soundBalance, 50u);
    EXPECT_EQ(app.soundMute, 0u);
    EXPECT_EQ(app.mainWindow, nullptr);
    EXPECT_EQ(app.direct3D, nullptr);
}

TEST_F(SaverAppTest, OceanConstructorSetsItsOwnValuesAndSeedsTheGenerator)
{
    // Puts the generator in a different state first. Without this, the first number expected below
    // could come from a generator that nobody had seeded, and the check would prove nothing.
    crt_srand(777);
    COceanSaverApp app;
    EXPECT_EQ(oceanAppForDialogProc, &app);
    EXPECT_EQ(saverAppForWindowProc, &app);
    EXPECT_STREQ(app.title, "Ocean");
    EXPECT_STREQ(app.registryPath, "Software\\Orlumin Software\\Screensavers\\Tidewander");
    EXPECT_TRUE(app.needsDepthBuffer);
    EXPECT_EQ(crt_rand(), 38) << "the constructor seeds the generator with 0";
}

TEST_F(SaverAppTest, PointersAreClearedWithTheObject)
{
    {
        // The inner scope ends the object's life before the checks, so they see what the
        // destructor left in the globals.
        COceanSaverApp app;
    }
    EXPECT_EQ(oceanAppForDialogProc, nullptr);
    EXPECT_EQ(saverAppForWindowProc, nullptr);
}

// A mode that opens no window records the missing Direct3D and still ends with 0.
TEST_F(SaverAppTest, PasswordChangeIgnoresARecordedError)
{
    // No video driver by that name: Direct3D cannot be had, for real.
    setenv("SDL_VIDEODRIVER", "tidewander-no-such-driver", 1);
    // The letter selects the password change and the decimal 77 is the parent window's handle,
    // which is checked below as a number.
    win32::SetProcessCommandLine("tidewander /a 77");
    COceanSaverApp app;
    // The failure is kept in errorRecorded and errorResult and is not returned, so start-up still
    // reports success and Execute can go on with the mode.
    EXPECT_EQ(app.Initialize(nullptr), S_OK);
    EXPECT_EQ(app.mode, PasswordChange);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(app.parentWindow), 77u);
    EXPECT_EQ(app.direct3D, nullptr);
    EXPECT_TRUE(app.errorRecorded);
    EXPECT_EQ(app.errorResult, ErrNoDirect3D);
    EXPECT_EQ(app.Execute(), 0);
    unsetenv("SDL_VIDEODRIVER");
}

} // namespace
