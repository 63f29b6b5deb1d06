// Whole applications through pcrun: the intro page, General Info, the kind's form, the save
// and the letter, with the files compared byte for byte with the expected ones; one written
// into the directory the generator is given.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/appgen_forms/answers.h"
#include "tests/appgen_forms/scenario_support.h"
#include "tests/support/files.h"
#include "tests/support/pcrun.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

using test_support::Listing;
using test_support::Slurp;

using scenario::Row;
using scenario::Script;

class Applications : public ::testing::Test {
protected:
    int Run(const std::string& script) {
        return test_support::RunPcrun({"appgen", dir.Path(), script, out.Path(), "--date 1994-03-07", "", 0});
    }
    std::vector<std::string> Snap(const std::string& name) { return test_support::SnapText(out.Path(), name); }
    ScratchDirectory dir, out;
};

// The coder's keys also try a 71st character on the 70-character line; it is dropped.
std::string KindKeys(int kind) {
    std::string keys = answers::Typing(answers::kKinds[kind]);
    if (kind == 3) {
        const std::string& full = answers::kKinds[3][1][0];
        size_t after = keys.find(full) + full.size();
        keys = keys.substr(0, after).append(1, 'X').append(keys, after, std::string::npos);
    }
    return keys;
}

TEST_F(Applications, AllFiveKindsWithGeneralInfoOnce) {
    const char* menuKeys = "AVPCD";
    const char* files[] = {"", "ANSIAPP.JDX", "VGAAPP.JDX", "CODEAPP.JDX", "COURAPP.JDX", "DISTAPP.JDX"};
    // Title key; then per kind: its menu letter, a key for the intro page, General Info the
    // first time (after that N to editing it again), the kind's answers, Y to save, the letter.
    std::string script = "Space";
    for (int kind = 1; kind <= 5; ++kind) {
        script += std::string(" ") + menuKeys[kind - 1] + " Space";
        script += kind == 1 ? Script(answers::Typing(answers::kGeneral)) : " N";
        script += Script(KindKeys(kind)) + " Y snap:letter" + std::to_string(kind) + " Space";
    }
    script += " Esc";
    ASSERT_EQ(Run(script), 0) << Slurp(fs::path(out.Path()) / "stderr");

    std::set<std::string> expectedNames(files + 1, files + 6);
    EXPECT_EQ(Listing(dir.Path()), expectedNames);
    for (int kind = 1; kind <= 5; ++kind) {
        SCOPED_TRACE(files[kind]);
        EXPECT_EQ(Slurp(fs::path(dir.Path()) / files[kind]),
                  Slurp(fs::path(SOURCE_DIR) / "tests/appgen_forms/expected" / files[kind]));
        std::vector<std::string> letter = Snap("letter" + std::to_string(kind));
        ASSERT_EQ(letter.size(), 25u);
        std::string name = files[kind];
        EXPECT_EQ(Row(letter, 15).substr(63, 11), name + std::string(11 - name.size(), ' '))
            << "the name in capitals from column 64 of row 15";
        EXPECT_EQ(Row(letter, 24).substr(32, 13), "Press any key");
    }
}

TEST_F(Applications, ADirectoryArgumentIsWhereTheFileGoes) {
    ScratchDirectory target;
    std::string script = "Space D Space" + Script(answers::Typing(answers::kGeneral)) +
                         Script(answers::Typing(answers::kKinds[5])) + " Y Space Esc";
    ASSERT_EQ(test_support::RunPcrun({"appgen " + test_support::ShellQuoted(target.Path()), dir.Path(), script,
                                      out.Path(), "--date 1994-03-07", "", 0}),
              0)
        << Slurp(fs::path(out.Path()) / "stderr");
    EXPECT_TRUE(Listing(dir.Path()).empty());
    EXPECT_EQ(Listing(target.Path()), std::set<std::string>{"DISTAPP.JDX"});
    EXPECT_EQ(Slurp(fs::path(target.Path()) / "DISTAPP.JDX"),
              Slurp(fs::path(SOURCE_DIR) / "tests/appgen_forms/expected/DISTAPP.JDX"));
}

TEST_F(Applications, NoToSaveWritesNothingAndShowsNoLetter) {
    std::string script = "Space C Space" + Script(answers::Typing(answers::kGeneral)) +
                         Script(answers::Typing(answers::kKinds[4])) + " N snap:back Esc";
    ASSERT_EQ(Run(script), 0) << Slurp(fs::path(out.Path()) / "stderr");
    EXPECT_TRUE(Listing(dir.Path()).empty());
    std::vector<std::string> back = Snap("back");
    ASSERT_EQ(back.size(), 25u);
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(Row(back, row).find("COURAPP"), std::string::npos) << row;
        EXPECT_EQ(Row(back, row).find("Press any key"), std::string::npos) << row;
    }
    EXPECT_EQ(Slurp(fs::path(out.Path()) / "run.log").find("file create"), std::string::npos);
}

TEST_F(Applications, AnswersStayForTheNextApplicationAndGeneralInfoResumes) {
    // A courier application not saved; the next one asks whether to edit General Info, Y
    // takes the editor back to question 17 where it was left, and the courier's answers are
    // still there to be saved.
    std::string script = "Space C Space" + Script(answers::Typing(answers::kGeneral)) +
                         Script(answers::Typing(answers::kKinds[4])) + " N C Space snap:ask Y snap:resumed Enter" +
                         " snap:courier Enter Enter Enter Y Space Esc";
    ASSERT_EQ(Run(script), 0) << Slurp(fs::path(out.Path()) / "stderr");
    EXPECT_EQ(Row(Snap("ask"), 11).substr(19, 43), "Edit previously entered General Info [Y/N]?");
    std::vector<std::string> resumed = Snap("resumed");
    EXPECT_EQ(Row(resumed, 5).substr(40, 2), "17");
    EXPECT_EQ(Row(resumed, 13).substr(4, 16), "Phone Number(s):");
    EXPECT_EQ(Row(resumed, 16).substr(5, 12), "207-555-0198");
    EXPECT_EQ(Row(Snap("courier"), 16).substr(5, 2), "12") << "the first answer, shown again";
    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"COURAPP.JDX"});
    EXPECT_EQ(Slurp(fs::path(dir.Path()) / "COURAPP.JDX"),
              Slurp(fs::path(SOURCE_DIR) / "tests/appgen_forms/expected/COURAPP.JDX"));
}

TEST_F(Applications, GeneralInfoLeftWithEscIsTakenUpAgainWithoutTheQuestion) {
    ASSERT_EQ(Run("Space A Space \"Jana\" Esc y snap:menu V Space snap:again Esc y Esc"), 0)
        << Slurp(fs::path(out.Path()) / "stderr");
    EXPECT_NE(Row(Snap("menu"), 6).find("Ansi Artist"), std::string::npos) << "back in the menu";
    std::vector<std::string> again = Snap("again");
    EXPECT_EQ(Row(again, 11).find("[Y/N]"), std::string::npos) << "no question first";
    EXPECT_EQ(Row(again, 3).substr(37, 12), "General Info");
    EXPECT_EQ(Row(again, 16).substr(5, 4), "Jana");
    EXPECT_TRUE(Listing(dir.Path()).empty());
}

}  // namespace
