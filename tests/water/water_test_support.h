// Test fixtures for the water suite: a hand-set clock, a freshly seeded
// generator and phase step, and a field on the heap (it is large).
#pragma once

#include "platform/win32/clock.h"
#include "platform/win32/crt_random.h"
#include "water/field_kernels.h"
#include "water/wave_field.h"

#include <gtest/gtest.h>

#include <memory>

class WaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        win32::InstallTestClock(&clock);
        crt_srand(0);
        WaveField::phaseStep = 0;
        water::UseKernels(water::ProcessorRuns(water::KernelLevel::Avx2) ? water::KernelLevel::Avx2
                                                                         : water::KernelLevel::Generic);
    }
    void TearDown() override { win32::InstallTestClock(nullptr); }

    win32::TestClock clock;
};

// Runs a test once per kernel set, skipping those the processor lacks.
class WaterKernelTest : public WaterTest, public ::testing::WithParamInterface<water::KernelLevel> {
protected:
    void SetUp() override
    {
        WaterTest::SetUp();
        if (!water::UseKernels(GetParam()))
            GTEST_SKIP() << "this processor cannot run these kernels";
    }
};

inline std::string KernelName(const ::testing::TestParamInfo<water::KernelLevel>& info)
{
    return info.param == water::KernelLevel::Avx2 ? "Avx2" : "Generic";
}
