// The sound settings dialog on the headless host with the surf player on
// SDL's disk audio driver: what it shows and plays on opening, what slider
// and schema changes do to the playing buffer, and what OK and Cancel keep.
#include "sound/sound_dialog.h"
#include "tests/dialogs/dialog_fixture.h"
#include "tests/platform/dsound/disk_audio.h"

namespace dialogs_test {
namespace {

bool Playing(const CAmbientSound& player)
{
    // A missing buffer or a failed GetStatus also counts as not playing, so a false result alone
    // does not prove that the sound was stopped. The opening test therefore asserts that the
    // buffer exists first.
    DWORD status = 0;
    return player.buffer && SUCCEEDED(player.buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

LONG BufferVolume(const CAmbientSound& player)
{
    // DirectSound volumes run from -10000 to 0, so the starting 1 can never match an expected
    // volume when there is no buffer or the query fails.
    LONG v = 1;
    if (player.buffer)
        player.buffer->GetVolume(&v);
    return v;
}

LONG BufferPan(const CAmbientSound& player)
{
    // 1 is a legal pan, but the pans expected here are multiples of 100, so it still marks a value
    // that was not read.
    LONG p = 1;
    if (player.buffer)
        player.buffer->GetPan(&p);
    return p;
}

class SoundDialogTest : public DialogTest {
protected:
    void Show()
    {
        // The state can live on the stack because DialogBoxParamA returns only after the dialog
        // has closed. For the same reason a test must register its On script before it calls Show.
        SoundDialogState state{app->ambientSound, app->soundVolume, app->soundBalance, app->soundMute};
        DialogBoxParamA(nullptr, MAKEINTRESOURCEA(soundDialogId), nullptr, SoundDialogProc,
                        reinterpret_cast<LPARAM>(&state));
    }
    tw_test::DiskAudio audio;
};

// Stored volume and balance start at 1 while sliders start at 0: volumePos is 101 - volume and
// balancePos is balance - 1. Stored 51 and 1 thus give positions 50 and 0.
struct OpeningCase {
    DWORD volume, balance, mute;
    int volumePos, balancePos, schema;
    bool playing;
    DWORD muteAfterOk;
};

void PrintTo(const OpeningCase& c, std::ostream* os)
{
    *os << "volume " << c.volume << " balance " << c.balance << " mute " << c.mute;
}

class SoundOpeningTest : public SoundDialogTest, public testing::WithParamInterface<OpeningCase> {};

// The top of the volume slider is the loudest; "Mute" 2 shows "None" but
// plays, as the preview stops only for exactly 1. OK without a change keeps
// volume and balance exactly.
TEST_P(SoundOpeningTest, ShowsAndPlaysTheStoredValues)
{
    const OpeningCase& c = GetParam();
    app->soundVolume = c.volume;
    app->soundBalance = c.balance;
    app->soundMute = c.mute;
    On(soundDialogId, [&](win32::HeadlessDialog& d) {
        HWND h = d.Handle();
        EXPECT_EQ(TrackbarPos(h, soundVolumeSlider), c.volumePos);
        EXPECT_EQ(TrackbarPos(h, soundBalanceSlider), c.balancePos);
        EXPECT_EQ(ComboEntries(h, soundSchemaList), (std::vector<std::string>{"None", "Surf"}));
        EXPECT_EQ(ComboSelection(h, soundSchemaList), c.schema);
        ASSERT_NE(app->ambientSound.buffer, nullptr);
        EXPECT_EQ(Playing(app->ambientSound), c.playing);
        // Stored 51 gives (51 - 1 - 100) * 30 = -1500. The cast to LONG comes before the
        // subtraction because an unsigned DWORD would wrap below zero.
        EXPECT_EQ(BufferVolume(app->ambientSound), (LONG(c.volume) - 1 - 100) * 30);
        EXPECT_EQ(BufferPan(app->ambientSound), (LONG(c.balance) - 1 - 50) * 100);
        EXPECT_TRUE(d.Click(IDOK));
    });
    Show();
    EXPECT_EQ(app->soundVolume, c.volume);
    EXPECT_EQ(app->soundBalance, c.balance);
    EXPECT_EQ(app->soundMute, c.muteAfterOk);
    EXPECT_FALSE(app->ambientSound.initialized);
    EXPECT_EQ(app->ambientSound.buffer, nullptr);
}

// The rows reach both ends of each slider. In the last one mute 2 becomes 1 on OK, the value that
// goes with the "None" it showed.
INSTANTIATE_TEST_SUITE_P(Values, SoundOpeningTest,
                         testing::Values(OpeningCase{101, 50, 0, 0, 49, 1, true, 0},
                                         OpeningCase{1, 101, 1, 100, 100, 0, false, 1},
                                         OpeningCase{51, 1, 2, 50, 0, 0, true, 1}));

TEST_F(SoundDialogTest, SliderAndSchemaChangesAreHeardAtOnceAndCancelKeepsTheMembers)
{
    app->soundVolume = 101;
    app->soundBalance = 51;
    app->soundMute = 0;
    On(soundDialogId, [&](win32::HeadlessDialog& d) {
        const CAmbientSound& player = app->ambientSound;
        // Position 30 counts down from the loud end: 100 - 30 = 70, and (70 - 100) * 30 = -900.
        EXPECT_TRUE(d.MoveTrackbar(soundVolumeSlider, 30));
        EXPECT_EQ(player.volume, 70);
        EXPECT_EQ(BufferVolume(player), -900);
        EXPECT_TRUE(d.MoveTrackbar(soundBalanceSlider, 100));
        EXPECT_EQ(BufferPan(player), 5000);
        EXPECT_TRUE(d.ChooseComboItem(soundSchemaList, 0));
        EXPECT_FALSE(Playing(player));
        EXPECT_TRUE(d.ChooseComboItem(soundSchemaList, 1));
        EXPECT_TRUE(Playing(player));
        d.PressEscape();
    });
    Show();
    // The player had already moved to volume 70, so these checks show that the preview never
    // reaches the stored settings without OK.
    EXPECT_EQ(app->soundVolume, 101u);
    EXPECT_EQ(app->soundBalance, 51u);
    EXPECT_EQ(app->soundMute, 0u);
    EXPECT_EQ(app->ambientSound.buffer, nullptr);
}

} // namespace
} // namespace dialogs_test
