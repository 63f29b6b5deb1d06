// Text files that take their name only when complete: written beside it, put in place by the
// close, gone again after a failure or a discard.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/dos.h"
#include "tests/support/files.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using test_support::Slurp;

// Runs the whole-file text calls against real files in a scratch directory: a rewrite is opened,
// text is written, and a close or a discard ends it. Relative names land in that directory, so the
// tests compare its full listing as well as file contents, which also catches a temporary file
// left behind. A test that makes links keeps their targets in a second directory, so that a write
// through a link would show there.
class WholeFiles : public MachineTest {
protected:
    static void Make(const std::string& name, const std::string& contents) { test_support::WriteFile(name, contents); }
    std::set<std::string> Listing() const { return test_support::Listing(scratch.Path()); }
    ScratchDirectory scratch{true};
};

TEST_F(WholeFiles, TheEarlierFileStaysWholeUntilTheClose) {
    Make("NOTES.TXT", "the earlier text\r\n");
    pc::TextFile f;
    ASSERT_EQ(pc::TryRewriteWhole(f, "notes.txt"), 0);
    ASSERT_EQ(pc::TryWriteText(f, "new"), 0);
    EXPECT_EQ(Slurp("NOTES.TXT"), "the earlier text\r\n");
    // Two names are the old NOTES.TXT and the unfinished text; after the close only NOTES.TXT may
    // remain.
    EXPECT_EQ(Listing().size(), 2u) << "the new text is written beside it";
    ASSERT_EQ(pc::TryClose(f), 0);
    EXPECT_EQ(Slurp("NOTES.TXT"), "new");
    EXPECT_EQ(Listing(), std::set<std::string>{"NOTES.TXT"});
    EXPECT_EQ(Events().back(), "file create NOTES.TXT");
}

TEST_F(WholeFiles, DiscardedOrDroppedTheNameIsLeftAsItWas) {
    Make("NOTES.TXT", "kept");
    {
        pc::TextFile f;
        ASSERT_EQ(pc::TryRewriteWhole(f, "NOTES.TXT"), 0);
        ASSERT_EQ(pc::TryWriteText(f, "lost"), 0);
        pc::Discard(f);
        // The discard has already ended the file, so a close after it reports that nothing is
        // open.
        EXPECT_EQ(pc::TryClose(f), pc::dos_error::kFileNotOpen);
        // Left open on purpose: the end of this block destroys it, so the checks must come after
        // the block.
        pc::TextFile g;
        ASSERT_EQ(pc::TryRewriteWhole(g, "FRESH.TXT"), 0);
        ASSERT_EQ(pc::TryWriteText(g, "never closed"), 0);
    }
    EXPECT_EQ(Listing(), std::set<std::string>{"NOTES.TXT"});
    EXPECT_EQ(Slurp("NOTES.TXT"), "kept");
}

TEST_F(WholeFiles, NamesInCapitalsAndWhatMayStandUnderThem) {
    ScratchDirectory outside;
    fs::path target = fs::path(outside.Path()) / "target";
    Make(target.string(), "not ours");
    ASSERT_EQ(symlink(target.c_str(), "LINK.TXT"), 0);
    ASSERT_EQ(symlink((fs::path(outside.Path()) / "dangling").c_str(), "DANGLE.TXT"), 0);
    ASSERT_EQ(mkdir("FOLDER.TXT", 0755), 0);
    ASSERT_EQ(mkfifo("PIPE.TXT", 0644), 0);
    struct Case {
        const char* name;
        int error;
        const char* file;  // what holds the text afterwards
    };
    // A lower-case name is stored in capitals and a trailing dot is dropped, so "APP." becomes
    // APP. A null file marks a name that must be refused.
    const Case cases[] = {
        {"app.jdx", 0, "APP.JDX"},
        {"APP.", 0, "APP"},
        {"link.txt", 0, "LINK.TXT"},
        {"DANGLE.TXT", 0, "DANGLE.TXT"},
        {"FOLDER.TXT", pc::dos_error::kAccessDenied, nullptr},
        {"PIPE.TXT", pc::dos_error::kAccessDenied, nullptr},
        {"A/B.TXT", pc::dos_error::kPathNotFound, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pc::TextFile f;
        ASSERT_EQ(pc::TryRewriteWhole(f, c.name), c.error);
        if (!c.file) continue;
        ASSERT_EQ(pc::TryWriteText(f, c.name), 0);
        ASSERT_EQ(pc::TryClose(f), 0);
        // symlink_status looks at the name itself; status would follow a link and pass even if
        // LINK.TXT were still one.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.file)));
        EXPECT_EQ(Slurp(c.file), c.name);
    }
    // The links were replaced, not followed: the old target keeps its text and the dangling one
    // was never created.
    EXPECT_EQ(Slurp(target), "not ours");
    EXPECT_FALSE(fs::exists(fs::path(outside.Path()) / "dangling"));
    EXPECT_TRUE(fs::is_directory("FOLDER.TXT"));
    EXPECT_TRUE(fs::is_fifo("PIPE.TXT"));
    EXPECT_EQ(Listing(), (std::set<std::string>{"APP.JDX", "APP", "LINK.TXT", "DANGLE.TXT", "FOLDER.TXT", "PIPE.TXT"}));
}

TEST_F(WholeFiles, WritesWithoutAnOpenFileAreRefusedNotFatal) {
    pc::TextFile f;
    EXPECT_EQ(pc::TryWriteText(f, "x"), pc::dos_error::kFileNotOpen);
    Make("IN.TXT", "x");
    // Open for reading only, so the same write now gives a different error from that of a file
    // never opened.
    ASSERT_EQ(pc::TryReset(f, "IN.TXT"), 0);
    EXPECT_EQ(pc::TryWriteText(f, "x"), pc::dos_error::kNotOpenForOutput);
}

}  // namespace
