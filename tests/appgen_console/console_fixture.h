// A fresh machine and a fresh console library state for each test.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "appgen/console/console_state.h"
#include "tests/support/machine_fixture.h"

class ConsoleTest : public MachineTest {
protected:
    void SetUp() override { Start({}); }

    pc::machine::Machine& Start(const pc::machine::MachineConfig& config) {
        pc::machine::Machine& m = Reset(config);
        appgen::ResetConsole();
        return m;
    }

    // Every cell of the screen as character and attribute, for before-and-after comparisons.
    std::vector<uint8_t> Cells() {
        std::vector<uint8_t> cells(4000);
        for (int i = 0; i < 4000; ++i) cells[i] = pc::machine::Load(M().video.text[i]);
        return cells;
    }

    // Fills the screen with a pattern no operation under test writes.
    void FillScreen() {
        for (int i = 0; i < 4000; i += 2) {
            pc::machine::Store(M().video.text[i], static_cast<uint8_t>('a' + i / 2 % 26));
            pc::machine::Store(M().video.text[i + 1], 0x1E);
        }
    }
};
