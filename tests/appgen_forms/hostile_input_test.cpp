// The generator against what goes wrong around it, through pcrun: an application saved onto a
// disk that refuses it or fills up, or past a file size limit, an abbreviation of characters
// above 127 and blanks, keys typed faster than the editor reads them, and an end signal in the
// middle of a save. The applicant is told, every answer stays, and no part of a file is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "appgen/appgen.h"
#include "platform/frontends/headless/harness.h"
#include "platform/machine/machine.h"
#include "tests/appgen_forms/answers.h"
#include "tests/appgen_forms/scenario_support.h"
#include "tests/support/files.h"
#include "tests/support/pcrun.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

using test_support::Lines;
using test_support::Listing;
using test_support::Slurp;

using scenario::Row;
using scenario::Script;

const std::string kExpected = std::string(SOURCE_DIR) + "/tests/appgen_forms/expected/";

// The title key, the programmer's intro page, General Info and the programmer's answers.
std::string CoderApplication(const answers::Form& general = answers::kGeneral) {
    return "Space P Space" + Script(answers::Typing(general)) + Script(answers::Typing(answers::kKinds[3]));
}

// The programmer again with General Info and every answer kept: N to editing General Info,
// then Enter over each answer line.
std::string CoderAgainWithTheAnswersKept() {
    int lines = 0;
    for (const answers::Lines& question : answers::kKinds[3]) lines += static_cast<int>(question.size());
    std::string keys = " P Space N";
    for (int i = 0; i < lines; ++i) keys += " Enter";
    return keys;
}

class HostileInput : public ::testing::Test {
protected:
    int Run(const std::string& script, const std::string& options = "") {
        std::string command = "timeout -k 5 120 '" + std::string(BINARY_DIR) + "/tools/pcrun/pcrun' -C '" +
                              dir.Path() + "' -k '" + script + "' --date 1994-03-07 --text '" + out.Path() +
                              "/end.txt' --log '" + out.Path() + "/run.log' " + options + " appgen > '" + out.Path() +
                              "/stderr' 2>&1";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<std::string> Snap(const std::string& name) {
        return Lines(Slurp(fs::path(out.Path()) / (name + ".txt")));
    }
    std::string Log() { return Slurp(fs::path(out.Path()) / "run.log"); }
    ScratchDirectory dir, out;
};

const std::string kEarlier = "an earlier application\r\n";

TEST_F(HostileInput, ASaveTheDiskRefusesIsToldAndEveryAnswerStaysForTheNextTry) {
    struct Case {
        const char* name;
        const char* options;
        const char* logged;
        bool retrySaves;  // the fault was one operation: the second save goes through
    } cases[] = {
        {"a create refused, as on a read-only disk", "--fail-file-op create:1", "create CODEAPP.JDX error 5", true},
        {"a write that finds the disk full", "--fail-file-op write:1", "write CODEAPP.JDX error 101", true},
        {"the close that flushes it", "--fail-file-op close:1", "close CODEAPP.JDX error 101", true},
        {"a disk that fills up in the middle of the file", "--disk-full-after 1000", "write CODEAPP.JDX error 101",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.Path());
        fs::create_directory(dir.Path());
        std::ofstream(fs::path(dir.Path()) / "CODEAPP.JDX", std::ios::binary) << kEarlier;
        std::string script = CoderApplication() + " Y snap:refused Space snap:menu" + CoderAgainWithTheAnswersKept() +
                             " Y snap:second Space Esc";
        ASSERT_EQ(Run(script, c.options), 0) << Slurp(fs::path(out.Path()) / "stderr");
        EXPECT_EQ(Row(Snap("refused"), 11).substr(27, 26), "Unable to save CODEAPP.JDX");
        EXPECT_NE(Row(Snap("menu"), 6).find("Ansi Artist"), std::string::npos) << "back in the menu";
        EXPECT_NE(Log().find("file " + std::string(c.logged) + "\n"), std::string::npos) << Log();
        EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"CODEAPP.JDX"}) << "no part of the new file is left";
        if (c.retrySaves) {
            EXPECT_EQ(Row(Snap("second"), 24).substr(32, 13), "Press any key") << "the letter of a saved file";
            EXPECT_EQ(Slurp(fs::path(dir.Path()) / "CODEAPP.JDX"), Slurp(kExpected + "CODEAPP.JDX"))
                << "saved from the answers kept";
        } else {
            EXPECT_EQ(Row(Snap("second"), 11).substr(27, 26), "Unable to save CODEAPP.JDX");
            EXPECT_EQ(Slurp(fs::path(dir.Path()) / "CODEAPP.JDX"), kEarlier) << "the earlier file stays whole";
        }
    }
}

// pcrun under a file size limit of 1 KiB: the 1763 bytes of the file are refused, at the close
// that writes them out, as by a full disk.
TEST_F(HostileInput, ASaveOverTheFileSizeLimitIsToldAndTheRunGoesOn) {
    struct Case {
        const char* name;
        const char* keys;  // after the application
        int status;
        bool noticeShown;  // at the end
    } cases[] = {
        {"the notice, where the script ends", " Y", 124, true},
        {"a key, then Esc in the menu: the program's own end", " Y Space Esc", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.Path());
        fs::create_directory(dir.Path());
        std::ofstream(fs::path(dir.Path()) / "CODEAPP.JDX", std::ios::binary) << kEarlier;
        std::string printed;
        int status = test_support::RunPcrunUnderFileSizeLimit(
            {"appgen", dir.Path(), CoderApplication() + c.keys, out.Path(), "--date 1994-03-07", "", 120}, 1024, printed);
        EXPECT_EQ(status, c.status) << Slurp(fs::path(out.Path()) / "stderr");
        EXPECT_EQ(Slurp(fs::path(out.Path()) / "stderr"), "");
        EXPECT_NE(printed.find(" file close CODEAPP.JDX error 101\n"), std::string::npos) << printed;
        EXPECT_EQ(printed.find("Unable to save CODEAPP.JDX") != std::string::npos, c.noticeShown) << printed;
        EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"CODEAPP.JDX"}) << "no part of the new file is left";
        EXPECT_EQ(Slurp(fs::path(dir.Path()) / "CODEAPP.JDX"), kEarlier) << "the earlier file stays whole";
    }
}

TEST_F(HostileInput, AnAbbreviationOfCharactersAbove127AndBlanksIsAskedForAgain) {
    struct Case {
        const char* name;
        std::string typed;   // in the editor, as UTF-8 (the terminal's characters)
        std::string prompt;  // the keys given to the prompt
        const char* file;
        std::string stored;  // the abbreviation line in the file
    } cases[] = {
        {"accented letters", "\xC3\xA9\xC3\xA8\xC3\xA0", "JDX", "CODEAPP.JDX", "JDX"},
        {"three blanks", "   ", "JDX", "CODEAPP.JDX", "JDX"},
        {"a blank in the middle", "J X", "JDX", "CODEAPP.JDX", "JDX"},
        {"box drawing and a block", "\xE2\x95\x90\xE2\x96\x88x", "jdx", "CODEAPP.JDX", "jdx"},
        {"refused in the prompt too, then two letters", "\xC3\xA9", "\xC3\xA9 JD\r", "CODEAPP.JD", "JD"},
        {"the prompt left empty", " ", "\r", "CODEAPP", ""},
        {"beyond the third character nothing is tested", "JDX\xC3\xA9 ", "", "CODEAPP.JDX", "JDX\x82 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.Path());
        fs::create_directory(dir.Path());
        answers::Form general = answers::kGeneral;
        general[2] = {c.typed};
        std::string script = CoderApplication(general) + " Y snap:asked" + (c.prompt.empty() ? "" : Script(c.prompt)) +
                             " snap:letter Space Esc";
        ASSERT_EQ(Run(script), 0) << Slurp(fs::path(out.Path()) / "stderr");
        bool asked = Row(Snap("asked"), 11).find("Please Enter a Valid 3 Letter Apreviation of Handle") !=
                     std::string::npos;
        EXPECT_EQ(asked, !c.prompt.empty());
        EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{c.file});
        std::vector<std::string> lines = Lines(Slurp(fs::path(dir.Path()) / c.file));
        ASSERT_GT(lines.size(), 10u);
        EXPECT_EQ(lines[10], "    \xFE " + c.stored + "\r") << "the abbreviation in the file";
        // The letter names the file as it was built, the prefix with its full stop included.
        std::string shown = "CODEAPP." + c.stored.substr(0, 3);
        for (char& ch : shown) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(Row(Snap("letter"), 15).substr(63, 11), shown + std::string(11 - shown.size(), ' '));
    }
}

TEST_F(HostileInput, KeysTypedFasterThanTheEditorReadsThemDropTheRestInOrder) {
    // Forty letters a millisecond apart into the first answer; the editor reads one key for each
    // turn of its spinner, so the buffer fills and what does not fit is dropped.
    const std::string typed = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
    std::string flood;
    for (char ch : typed) flood += std::string(" +1 ") + ch;
    ASSERT_EQ(Run("Space A Space +500" + flood + " +2000 snap:kept Enter snap:next Esc y Esc"), 0)
        << Slurp(fs::path(out.Path()) / "stderr");
    std::string kept;
    for (char ch : Row(Snap("kept"), 16).substr(5, 41))
        if (std::isalpha(static_cast<unsigned char>(ch))) kept += ch;  // the spinner follows the text
    EXPECT_EQ(kept.substr(0, 15), typed.substr(0, 15)) << "the first fifteen are kept: " << kept;
    EXPECT_LT(kept.size(), typed.size()) << "the rest does not all fit";
    size_t at = 0;
    for (char ch : kept) at = typed.find(ch, at) + 1;
    EXPECT_NE(at, 0u) << "what was kept came in the order it was typed: " << kept;
    EXPECT_EQ(Row(Snap("next"), 5).substr(40, 2), "2 ") << "and the editor goes on with the next key";
}

// An end asked for the moment the application file is created, as the harness asks for one when
// a signal comes: the generator runs in this process.
struct MidSave {
    static inline int signalNumber = 0;
    static void Main() {
        pc::machine::Machine& m = pc::machine::TheMachine();
        auto logged = m.hooks.logLine;
        m.hooks.logLine = [logged, &m](std::string_view line) {
            if (logged) logged(line);
            if (line.find(" file create CODEAPP.JDX") != std::string_view::npos)
                pc::machine::RequestEnd(m, 128 + signalNumber);
        };
        appgen::AppgenMain();
    }
};

TEST_F(HostileInput, AnEndSignalInTheMiddleOfASaveLeavesTheFileWholeOrNotAtAll) {
    for (int signalNumber : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber == SIGTERM ? "SIGTERM" : "SIGHUP");
        fs::remove_all(dir.Path());
        fs::create_directory(dir.Path());
        MidSave::signalNumber = signalNumber;
        pc::headless::HarnessOptions options;
        options.directory = dir.Path();
        options.script = CoderApplication() + " Y Space Esc";
        options.logFile = out.Path() + "/run.log";
        options.base.fixedDate = {1994, 3, 7, 1};
        std::string error;
        fs::path back = fs::current_path();
        int status = pc::headless::RunHeadless(options, &MidSave::Main, error);
        fs::current_path(back);
        EXPECT_EQ(error, "");
        EXPECT_EQ(status, 128 + signalNumber);
        std::set<std::string> names = Listing(dir.Path());
        EXPECT_TRUE(names.empty() || names == std::set<std::string>{"CODEAPP.JDX"}) << testing::PrintToString(names);
        if (!names.empty()) {
            EXPECT_EQ(Slurp(fs::path(dir.Path()) / "CODEAPP.JDX"), Slurp(kExpected + "CODEAPP.JDX"));
        }
        std::vector<std::string> log = Lines(Log());
        ASSERT_FALSE(log.empty());
        EXPECT_NE(Log().find(" timer removed\n"), std::string::npos) << "the note queue's handler went";
        EXPECT_EQ(log.back().substr(log.back().find(' ')), " exit " + std::to_string(128 + signalNumber));
    }
}

}  // namespace
