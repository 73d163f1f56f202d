// The shared fixture of the dialog tests.
#include "tests/dialogs/dialog_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "media/dialog_templates.h"
#include "media/resource_table.h"
#include "platform/win32/module_resources.h"
#include "platform/win32/registry.h"

namespace dialogs_test {

// Gives a test its own registry folder, module resources, dialog host and application object, and
// takes them down again in reverse. The environment variable is set before the application is
// created, so the store works in the fresh folder and not in the user's own configuration.
// AddMonitor fills the application's records by hand, Store and Stored reach the registry without
// going through the application, and the free functions read controls by window messages. The
// resources and the host are installed by address, so they must be unset before the fixture dies.
void DialogTest::SetUp()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tw-dialogs-XXXXXX").string();
    // mkdtemp replaces the X characters in place, which is why it gets the string's own writable
    // buffer.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
        hadConfig_ = true;
        // Copied into a string because the setenv call below may invalidate the pointer that
        // getenv returned.
        previousConfig_ = old;
    }
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);

    resources_ = media::ModuleResourceTable();
    resources_.dialogs = media::DialogTemplates(&resources_.dialogCount);
    win32::SetModuleResources(&resources_);
    host.script = [this](win32::HeadlessDialog& d) {
        // The lookup happens when a dialog is shown, so On may be called after SetUp. A template
        // without a script is passed over.
        auto it = scripts.find(d.TemplateId());
        if (it != scripts.end())
            it->second(d);
    };
    win32::SetDialogHost(&host);
    app = std::make_unique<COceanSaverApp>();
}

void DialogTest::TearDown()
{
    // AddMonitor allocates the records with new, and they are released through the application, so
    // this has to come before the reset.
    app->FreeAdapterRecords();
    app.reset();
    win32::SetDialogHost(nullptr);
    win32::SetModuleResources(nullptr);
    // The flag tells an unset variable from an empty one, so that each is put back as it was.
    if (hadConfig_)
        setenv("XDG_CONFIG_HOME", previousConfig_.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    // The overload with an error code does not throw, so failing to delete the folder does not
    // fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// Appends one monitor and, if wanted, one adapter, linked by index in both directions. The two
// counts can differ, as a monitor without an adapter raises only the first. Returns the adapter
// record, or null when there is none.
AdapterRecord* DialogTest::AddMonitor(const char* name, AdapterFlags flags, std::vector<ModeRecord> modes,
                                      bool withAdapter)
{
    const DWORD m = app->monitorCount++;
    MonitorRecord& monitor = app->monitors[m];
    std::snprintf(monitor.name, sizeof monitor.name, "%s", name);
    // A made-up handle that only has to be distinct and not null, hence m + 1: the first monitor
    // gets 1.
    monitor.monitor = reinterpret_cast<HMONITOR>(uintptr_t(m + 1));
    monitor.adapterIndex = -1;
    if (!withAdapter)
        return nullptr;
    const DWORD a = app->adapterCount++;
    auto* adapter = new AdapterRecord{};
    app->adapters[a] = adapter;
    monitor.adapterIndex = int32_t(a);
    adapter->monitorIndex = int32_t(m);
    // Gives every adapter its own identifier: 0x1000 for the first, 0x1001 for the second.
    adapter->identifier.DeviceIdentifier.Data1 = 0x1000 + a;
    adapter->hasHardwareDevice = flags.hasHardware;
    adapter->hardwareUsable = flags.hardwareUsable;
    adapter->hasSoftwareDevice = flags.hasSoftware;
    adapter->softwareUsable = flags.softwareUsable;
    // Counts usable devices, not present ones: 2 with both usable, 1 with software only, 0 with
    // neither.
    adapter->deviceCount = DWORD(flags.hardwareUsable) + DWORD(flags.softwareUsable);
    DeviceRecord& first = adapter->devices[0];
    // With neither device usable the first record still gets the software type, but the device
    // count is 0.
    first.type = flags.hardwareUsable ? D3DDEVTYPE_HAL : D3DDEVTYPE_SW;
    first.modeCount = DWORD(modes.size());
    for (size_t k = 0; k < modes.size(); ++k)
        first.modes[k] = modes[k];
    return adapter;
}

namespace {

// Creates the key when it is missing, so values can be stored before the application has ever run.
// The caller closes the key; null means failure.
HKEY OpenSaverKey(const char* subkey)
{
    std::string path = saverKey;
    if (subkey)
        path += std::string("\\") + subkey;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return nullptr;
    return key;
}

} // namespace

void DialogTest::Store(const char* name, DWORD value, const char* subkey)
{
    HKEY key = OpenSaverKey(subkey);
    ASSERT_NE(key, nullptr);
    // A non-fatal check, so the key is closed even when writing fails.
    EXPECT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);
    RegCloseKey(key);
}

void DialogTest::StoreText(const char* name, const char* text)
{
    HKEY key = OpenSaverKey(nullptr);
    ASSERT_NE(key, nullptr);
    // The length includes the terminating zero, as REG_SZ data expects.
    EXPECT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(std::strlen(text) + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// Opens the key without creating it, so that looking does not change the store. A missing key, a
// missing value and a value that is not a DWORD all give nullopt.
std::optional<DWORD> DialogTest::Stored(const char* name, const char* subkey) const
{
    std::string path = saverKey;
    if (subkey)
        path += std::string("\\") + subkey;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD value = 0, type = 0, size = 4;
    LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_DWORD)
        return std::nullopt;
    return value;
}

std::string DialogTest::Text(UINT stringId) const
{
    // Starts as an empty string, which is what the caller gets if nothing is loaded.
    char text[600] = "";
    LoadStringA(nullptr, stringId, text, sizeof text);
    return text;
}

int TrackbarPos(HWND dialog, int id) { return int(SendDlgItemMessageA(dialog, id, TBM_GETPOS, 0, 0)); }

int ComboSelection(HWND dialog, int id) { return int(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0)); }

std::vector<std::string> ComboEntries(HWND dialog, int id)
{
    std::vector<std::string> entries;
    const LRESULT count = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // The reported length leaves out the terminating zero, so one more character is reserved
        // for it and cut off again below.
        std::string text(size_t(SendDlgItemMessageA(dialog, id, CB_GETLBTEXTLEN, WPARAM(i), 0)) + 1, '\0');
        SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, WPARAM(i), LPARAM(text.data()));
        text.resize(std::strlen(text.c_str()));
        entries.push_back(text);
    }
    return entries;
}

std::string ItemText(HWND dialog, int id)
{
    char text[600] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

bool Enabled(HWND dialog, int id)
{
    // A control that the template lacks counts as not enabled.
    HWND item = GetDlgItem(dialog, id);
    return item && IsWindowEnabled(item);
}

bool Ticked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

} // namespace dialogs_test
