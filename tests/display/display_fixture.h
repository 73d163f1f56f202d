// The framework object with a hook log and scripted hook failures, over the
// scripted Direct3D object, for the display tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/saver_app.h"
#include "tests/support/display_direct3d.h"

namespace twtest {

inline HMONITOR FakeMonitor(int n) { return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(0x7000 + n)); }

inline HWND FakeWindow(int n) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x9000 + n)); }

class HookedApp : public CSaverApp {
public:
    std::vector<std::string> log;
    // Behaviours AcceptDevice refuses (exact match, multithreading aside).
    std::vector<DWORD> refusedBehaviours;
    HRESULT approveResult = S_OK;
    HRESULT createdResult = S_OK;
    HRESULT resetResult = S_OK;
    DWORD selected = 0xFFFFFFFF;

    void SelectScreenDevice(DWORD index) override { selected = index; }
    HRESULT AcceptDevice(const D3DCAPS8*, DWORD behaviour, D3DFORMAT) override
    {
        for (DWORD refused : refusedBehaviours)
            if (refused == behaviour)
                return E_FAIL;
        return S_OK;
    }
    HRESULT ApproveFullscreenDevice(IDirect3DDevice8*) override { return approveResult; }
    HRESULT OnDeviceCreated() override { return note("created", createdResult); }
    HRESULT OnDeviceReset() override { return note("reset", resetResult); }
    HRESULT OnDeviceLost() override { return note("lost", S_OK); }
    HRESULT OnDeviceDestroyed() override { return note("destroyed", S_OK); }
    void DescribeCurrentDevice() override { log.push_back("describe"); }

private:
    HRESULT note(const char* what, HRESULT result)
    {
        log.push_back(std::string(what) + " " + std::to_string(selected));
        return result;
    }
};

// An application with `monitorCount` attached monitors (each with its own
// handle and window) and an empty scripted Direct3D object.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        d3d = new TestDirect3D;
        app.direct3D = d3d;
        d3d->AddRef(); // the test's own reference, so it can look after release
        app.mainWindow = FakeWindow(0);
    }
    void TearDown() override
    {
        if (app.screenDeviceCount > 0 || app.direct3D)
            app.ReleaseScreenDevices();
        app.FreeAdapterRecords();
        EXPECT_EQ(d3d->liveDevices(), 0) << "a device was not released";
        EXPECT_EQ(d3d->Release(), 0u) << "the Direct3D object kept a reference";
    }

    void AddMonitors(int count)
    {
        for (int i = 0; i < count; ++i) {
            MonitorRecord& m = app.monitors[app.monitorCount++];
            m = {};
            m.monitor = FakeMonitor(i);
            m.screenRect = {i * 1024, 0, i * 1024 + 1024, 768};
            m.adapterIndex = -1;
            m.window = FakeWindow(i + 1);
        }
    }

    void Enumerate() { ASSERT_EQ(app.EnumerateDevices(), S_OK); }

    const DeviceRecord& Device(int adapter, int device) { return app.adapters[adapter]->devices[device]; }

    HookedApp app;
    TestDirect3D* d3d = nullptr;
};

} // namespace twtest
