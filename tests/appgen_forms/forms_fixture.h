// A fresh machine, console library and set of forms for each test, with keys (and checks made
// in the middle of a run) fed whenever the program finds the keyboard empty.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "appgen/form_editor.h"
#include "appgen/forms.h"
#include "tests/appgen_console/console_fixture.h"
#include "tests/appgen_forms/answers.h"

class FormsTest : public ConsoleTest {
protected:
    void SetUp() override { StartForms({}); }

    void StartForms(const pc::machine::MachineConfig& config) {
        Start(config);
        steps.clear();
        everyPoll = nullptr;
        forms = {};
        appgen::BuildForms(forms);
        appgen::ResetFormState(forms[appgen::kGeneralInfo]);
        M().hooks.keyboardEmpty = [this] { Feed(); };
    }

    // A coder's application answered to its end, on the form screen and ready to save, on a
    // machine whose date is `date`.
    void StartWithFinishedCoderForm(pc::Date date) {
        pc::machine::MachineConfig config;
        config.fixedDate = date;
        StartForms(config);
        answers::Fill(forms[appgen::kGeneralInfo], answers::kGeneral);
        answers::Fill(forms[appgen::kCoderForm], answers::kKinds[appgen::kCoderForm]);
        appgen::ResetFormState(forms[appgen::kCoderForm]);
        forms[appgen::kCoderForm].completed = true;
        appgen::ShowFormScreen();
    }

    // Keys in a small notation: characters stand for themselves ("\r" Enter, "\t" Tab, "\b"
    // Backspace, "\x1b" Esc, "\x18" Ctrl+X, "\x19" Ctrl+Y); {Up}, {Down}, {Del}, {ShiftTab}, {F1}
    // and {scan:N} are extended keys.
    void Keys(std::string_view keys) {
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == '{') {
                size_t close = keys.find('}', i);
                std::string_view name = keys.substr(i + 1, close - i - 1);
                uint8_t scan = name == "Up" ? 72 : name == "Down" ? 80 : name == "Del" ? 83
                             : name == "ShiftTab" ? 15 : name == "F1" ? 59 : 0;
                if (name.substr(0, 5) == "scan:") scan = static_cast<uint8_t>(std::stoi(std::string(name.substr(5))));
                EXPECT_NE(scan, 0) << "unknown key " << name;
                steps.push_back({0, scan, nullptr});
                i = close;
            } else {
                steps.push_back({static_cast<uint8_t>(keys[i]), 0, nullptr});
            }
        }
    }
    // Runs when the program next waits for a key, after every key before it was handled.
    void Then(std::function<void()> check) { steps.push_back({0, 0, std::move(check)}); }
    // Lets one wait for a key go by with the keyboard empty.
    void SkipPoll() { steps.push_back({0, 0, nullptr, true}); }
    // Runs at every wait for a key, before the next step.
    std::function<void()> everyPoll;

    // Runs part of the program; false when it asked for a key the test did not give (the run
    // is ended there) or left keys unused.
    template <class F>
    bool Ran(F&& part) {
        try {
            part();
        } catch (const pc::machine::ProgramEnd&) {
            return false;
        }
        return steps.empty();
    }

    int Clicks() const {
        int n = 0;
        for (const std::string& e : EventsOf("speaker")) n += e == "on 50";
        return n;
    }

    std::string Text(int column, int row, int length) {
        std::string s;
        for (int c = column; c < column + length; ++c) s += static_cast<char>(Char(c, row));
        return s;
    }

    appgen::ApplicationForm& Form(int index) { return forms[index]; }
    std::string& Answer(int form, int question, int line) {
        return forms[form].questions[question - 1].answers[line - 1];
    }

    appgen::FormSet forms;

private:
    struct Step {
        uint8_t character, scanCode;
        std::function<void()> check;
        bool skip = false;
    };
    void Feed() {
        if (everyPoll) everyPoll();
        bool checked = false;
        while (!steps.empty()) {
            if (steps.front().skip && checked) return;  // a skip counts from the next wait
            Step step = std::move(steps.front());
            steps.pop_front();
            if (step.skip) return;
            if (step.check) {
                step.check();
                checked = true;
                continue;
            }
            pc::machine::PushKey(M(), step.character, step.scanCode);
            return;
        }
        pc::machine::RequestEnd(124);
    }
    std::deque<Step> steps;
};
