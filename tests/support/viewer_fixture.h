// A fresh headless machine and a fresh viewer state for each test of the viewer's modules.
#pragma once
#include "tests/support/machine_fixture.h"
#include "viewer/viewer_state.h"

class ViewerTest : public MachineTest {
protected:
    void SetUp() override { StartViewer({}); }

    // The machine built from the config, every module's record of the viewer at its start.
    pc::machine::Machine& StartViewer(const pc::machine::MachineConfig& config) {
        pc::machine::Machine& m = Reset(config);
        viewer::ResetViewer();
        return m;
    }
};
