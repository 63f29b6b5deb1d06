// A fresh machine and a fresh console library state for each test.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "appgen/console/console_state.h"
#include "tests/platform/machine_fixture.h"

class ConsoleTest : public MachineTest {
protected:
    void SetUp() override { Start({}); }

    pc::machine::Machine& Start(const pc::machine::MachineConfig& config) {
        pc::machine::Machine& m = Reset(config);
        appgen::ResetConsole();
        return m;
    }

    // The events of one kind, without their kind, each with its time in ms when timed.
    std::vector<std::string> EventsOf(std::string_view kind, bool timed = false) const {
        std::vector<std::string> out;
        for (const std::string& line : log) {
            size_t space = line.find(' ');
            std::string_view rest = std::string_view(line).substr(space + 1);
            if (rest.substr(0, kind.size()) != kind || rest.size() <= kind.size() || rest[kind.size()] != ' ')
                continue;
            std::string details(rest.substr(kind.size() + 1));
            out.push_back(timed ? line.substr(0, space) + " " + details : details);
        }
        return out;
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
