// What the dialog tests share: the real registry store in a fresh folder, the
// module's strings, media and dialog templates, the headless dialog host with
// one script per template, and an ocean application whose monitors and
// adapters are staged by hand (the records are plain data).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/dialog_headless.h"
#include "platform/win32/module_resources.h"
#include "shell/ocean_saver_app.h"

namespace dialogs_test {

inline constexpr char saverKey[] = "Software\\Orlumin Software\\Screensavers\\Tidewander";

struct AdapterFlags {
    bool hasHardware, hardwareUsable, hasSoftware, softwareUsable;
};
inline constexpr AdapterFlags hardwareAndSoftware{true, true, true, true};

class DialogTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A monitor, with an adapter of these flags and full-screen modes unless
    // `withAdapter` is false. Modes go to the adapter's first device record.
    AdapterRecord* AddMonitor(const char* name, AdapterFlags flags, std::vector<ModeRecord> modes = {},
                              bool withAdapter = true);

    void Store(const char* name, DWORD value, const char* subkey = nullptr);
    void StoreText(const char* name, const char* text);
    std::optional<DWORD> Stored(const char* name, const char* subkey = nullptr) const;

    // Runs the script for every dialog shown from this template.
    void On(WORD templateId, std::function<void(win32::HeadlessDialog&)> script) { scripts[templateId] = script; }
    std::string Text(UINT stringId) const;

    std::string folder;
    std::unique_ptr<COceanSaverApp> app;
    win32::HeadlessDialogHost host;
    std::map<WORD, std::function<void(win32::HeadlessDialog&)>> scripts;

private:
    win32::ModuleResources resources_;
    std::string previousConfig_;
    bool hadConfig_ = false;
};

// The state of one control, read through its messages.
int TrackbarPos(HWND dialog, int id);
int ComboSelection(HWND dialog, int id);
std::vector<std::string> ComboEntries(HWND dialog, int id);
std::string ItemText(HWND dialog, int id);
bool Enabled(HWND dialog, int id);
bool Ticked(HWND dialog, int id);

} // namespace dialogs_test
