// A fresh headless machine for each test, with its event log captured.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"
#include "tests/support/event_log.h"

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override { Reset({}); }

    pc::machine::Machine& Reset(const pc::machine::MachineConfig& config) {
        pc::machine::Machine& m = pc::machine::ResetMachine(config);
        log.clear();
        m.hooks.logLine = [this](std::string_view line) { log.emplace_back(line); };
        return m;
    }

    pc::machine::Machine& M() { return pc::machine::TheMachine(); }

    // The log lines without their time stamps.
    std::vector<std::string> Events() const { return test_support::Details(log); }

    // The log lines of one kind, without their kind, each with its time in ms when timed.
    std::vector<std::string> EventsOf(std::string_view kind, bool timed = false) const {
        return test_support::EventsOfKind(log, kind, timed);
    }

    // One row of the text screen as its characters.
    std::string Row(int row) {
        std::string s;
        for (int c = 1; c <= 80; ++c) s += static_cast<char>(pc::machine::Load(*pc::machine::TextCell(M(), c, row)));
        return s;
    }
    uint8_t Char(int column, int row) { return pc::machine::Load(pc::machine::TextCell(M(), column, row)[0]); }
    uint8_t Attr(int column, int row) { return pc::machine::Load(pc::machine::TextCell(M(), column, row)[1]); }

    std::vector<std::string> log;
};
