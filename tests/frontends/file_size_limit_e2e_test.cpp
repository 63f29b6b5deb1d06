// Both programs on the terminal inside tmux under a file size limit, with the limit's signal at
// its default action as a user's shell hands it on: a save past the limit is an ordinary
// failure, and a start under a limit below what the sound library's shared memory takes is a
// start without sound.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "tests/frontends/e2e_support.h"
#include "tests/frontends/generator_in_tmux.h"
#include "tests/frontends/tmux_pane.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"

namespace pc::frontends {
namespace {

using test_support::Listing;

class FileSizeLimit : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing;
        if (!e2e::HaveTools({"tmux", "prlimit"}, missing)) GTEST_SKIP() << missing << " is not installed";
        dir = e2e::TempFolder("file_size_limit");
        ASSERT_FALSE(dir.empty());
    }
    std::string File(const std::string& name) { return e2e::Slurp(dir + "/" + name); }
    std::string dir;
};

#ifdef APPGEN_PATH
// Fills in the programmer's application with a name and an abbreviation, every other answer
// empty: Down passes a question, Enter on the last line of the last one completes the form.
void FillInTheProgrammersApplication(Tmux& tmux) {
    ASSERT_NO_FATAL_FAILURE(OpenTheProgrammersApplication(tmux));
    ASSERT_NO_FATAL_FAILURE(AnswerTheGeneralInfo(tmux));
    ASSERT_TRUE(PressUntil(tmux, "Down", "Question [9 ] of [9 ]", 12)) << tmux.Screen();
    ASSERT_TRUE(PressUntil(tmux, "Enter", "Save Data [Y/N]?", 12)) << tmux.Screen();
}

TEST_F(FileSizeLimit, ASaveOnTheTerminalPastOneKibibyteIsToldAndKeepsEveryAnswer) {
    const std::string earlier = "an earlier application\r\n";
    e2e::WriteFile(dir + "/CODEAPP.JDX", earlier);
    Tmux tmux(dir);
    ASSERT_TRUE(tmux.Ok());
    tmux.Start(test_support::UnderFileSizeLimit(1024) + APPGEN_PATH);
    ASSERT_TRUE(tmux.WaitFor("Application Generator")) << "the title\n" << tmux.Screen();
    tmux.Keys("Space");
    ASSERT_TRUE(tmux.WaitFor("Ansi Artist")) << "the menu\n" << tmux.Screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // the fade and the sweep
    ASSERT_NO_FATAL_FAILURE(FillInTheProgrammersApplication(tmux));
    tmux.Keys("y");
    ASSERT_TRUE(tmux.WaitFor("Unable to save CODEAPP.JDX")) << tmux.Screen();
    EXPECT_EQ(Listing(dir).count("CODEAPP.JDX"), 1u);
    for (const std::string& name : Listing(dir))
        EXPECT_EQ(name.find("CODEAPP.JDX."), std::string::npos) << "a part of the new file is left: " << name;
    EXPECT_EQ(File("CODEAPP.JDX"), earlier) << "the earlier file stays whole";

    // The answers are there for another try: General Info, offered again where it was left,
    // shows them.
    tmux.Keys("Space");
    ASSERT_TRUE(tmux.WaitFor("Ansi Artist")) << "back in the menu\n" << tmux.Screen();
    ASSERT_NO_FATAL_FAILURE(OpenTheProgrammersApplication(tmux));
    ASSERT_TRUE(tmux.WaitFor("Edit previously entered General Info")) << tmux.Screen();
    tmux.Keys("y");
    ASSERT_TRUE(PressUntil(tmux, "Up", "Jana Dvorak", 20)) << tmux.Screen();
    tmux.Keys("Escape");
    ASSERT_TRUE(tmux.WaitFor("Would you like to quit")) << tmux.Screen();
    tmux.Keys("y");
    ASSERT_TRUE(tmux.WaitFor("Ansi Artist")) << tmux.Screen();
    tmux.Keys("Escape");
    EXPECT_EQ(tmux.WaitForStatus(), 0) << tmux.Screen();
    EXPECT_EQ(File("after.txt"), File("before.txt")) << "the terminal's settings given back";
    EXPECT_NE(tmux.Screen().find("stty -g >before.txt"), std::string::npos) << "the normal screen is back\n"
                                                                            << tmux.Screen();
}
#endif

#ifdef MORVANTI_PATH
TEST_F(FileSizeLimit, TheViewerStartsOnTheTerminalUnderSixteenMebibytesWithoutSound) {
    Tmux tmux(dir);
    ASSERT_TRUE(tmux.Ok());
    tmux.Start(std::string("env ") + test_support::kSharedMemorySoundDriver + " " +
               test_support::UnderFileSizeLimit(16u << 20) + MORVANTI_PATH);
    ASSERT_TRUE(tmux.WaitFor("Select an output device")) << tmux.Screen();
    std::string screen = tmux.Screen();
    EXPECT_NE(screen.find("N  No sound"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Digital sound output"), std::string::npos) << "no sound device to offer\n" << screen;
    EXPECT_EQ(screen.find("ftruncate"), std::string::npos) << "the library's complaint stays off the screen\n"
                                                           << screen;
    tmux.Keys("n");
    ASSERT_TRUE(tmux.WaitFor("Member Listing")) << tmux.Screen();
    tmux.Keys("Escape");
    EXPECT_EQ(tmux.WaitForStatus(), 0) << tmux.Screen();
    EXPECT_EQ(File("after.txt"), File("before.txt"));
}
#endif

}  // namespace
}  // namespace pc::frontends
