// Saving where the file cannot be written: a directory that refuses writes, a disk that fills
// up in the middle of the file, a file size limit. The applicant is told, keeps every answer,
// and no part of the new file stays behind; an earlier file of the name stays whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "appgen/application_file.h"
#include "appgen/form_editor.h"
#include "platform/machine/machine.h"
#include "tests/appgen_forms/answers.h"
#include "tests/appgen_forms/forms_fixture.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"

namespace {

using namespace appgen;
namespace fs = std::filesystem;

using test_support::Listing;
using test_support::Slurp;

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// A file system of its own mounted on a scratch directory, which is the current directory
// while the test runs. Mounting needs root and a kernel that lets us; without them the test
// is skipped.
class MountedDirectory {
public:
    // command mounts the file system on the directory given as its last argument.
    explicit MountedDirectory(const std::string& command) {
        if (Shell(command + " '" + scratch_.Path() + "'") != 0) return;
        mounted_ = true;
        previous_ = fs::current_path();
        fs::current_path(scratch_.Path());  // into the mounted file system, not the directory under it
    }
    ~MountedDirectory() {
        if (!mounted_) return;
        fs::current_path(previous_);
        // A loop device mounted by name is freed with its last unmount.
        umount2(scratch_.Path().c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    fs::path Path() const { return scratch_.Path(); }
    bool Remount(const std::string& options) {
        return Shell("mount -o remount," + options + " '" + scratch_.Path() + "'") == 0;
    }

private:
    ScratchDirectory scratch_;
    bool mounted_ = false;
    fs::path previous_;
};

class SaveFailure : public FormsTest {
protected:
    void SetUp() override {
        StartWithFinishedCoderForm({1994, 3, 7, 1});
        before = forms;
    }

    // Y to save, then the notice and a key; the checks made while it shows.
    void SaveRefused(std::function<void()> whileShown = [] {}) {
        Keys("Y");
        Then([&, whileShown] {
            EXPECT_EQ(Text(28, 11, 26), "Unable to save CODEAPP.JDX");
            whileShown();
        });
        Keys(" ");
        ASSERT_TRUE(Ran([&] { FinishApplication(Form(kCoderForm), Form(kGeneralInfo)); }))
            << "the failure must not end the program";
        EXPECT_FALSE(Form(kCoderForm).saved);
        EXPECT_EQ(Text(1, 15, 80), std::string(80, ' ')) << "no letter: back to the menu";
        for (int i = 0; i < kFormCount; ++i)
            for (int q = 0; q < kMaxQuestions; ++q)
                EXPECT_EQ(forms[i].questions[q].answers, before[i].questions[q].answers);
    }

    FormSet before;
};

const std::string kEarlier = "an earlier application\r\n";

TEST_F(SaveFailure, AReadOnlyDirectoryThenWritableAgain) {
    MountedDirectory dir("mount -t tmpfs -o size=64k tmpfs");
    if (!dir.Mounted() || !dir.Remount("ro")) GTEST_SKIP() << "cannot mount a tmpfs here (needs root and mount rights)";
    SaveRefused([&] { EXPECT_TRUE(dir.Remount("rw")); });
    EXPECT_TRUE(Listing(dir.Path()).empty());

    // Saved again from the same answers, now that the directory takes files.
    Keys("Y ");
    ASSERT_TRUE(Ran([&] { FinishApplication(Form(kCoderForm), Form(kGeneralInfo)); }));
    EXPECT_TRUE(Form(kCoderForm).saved);
    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"CODEAPP.JDX"});
    EXPECT_EQ(Slurp(dir.Path() / "CODEAPP.JDX"), Slurp(fs::path(SOURCE_DIR) / "tests/appgen_forms/expected/CODEAPP.JDX"));
}

// A small disk of 1 KiB blocks, filled up but for one block: the file (1763 bytes) fails in
// its second block.
TEST_F(SaveFailure, ADiskFullInTheMiddleOfTheFile) {
    ScratchDirectory images;
    std::string image = images.Path() + "/disk.img";
    if (Shell("truncate -s 128k '" + image + "' && mke2fs -q -F -b 1024 -m 0 -N 16 '" + image + "'") != 0)
        GTEST_SKIP() << "no mke2fs to make a small disk";
    MountedDirectory dir("mount -o loop '" + image + "'");
    if (!dir.Mounted()) GTEST_SKIP() << "cannot mount a loop device here (needs root and loop devices)";
    std::ofstream("CODEAPP.JDX", std::ios::binary) << kEarlier;
    {
        std::FILE* fill = std::fopen("FILL", "wb");
        ASSERT_NE(fill, nullptr);
        std::string block(1024, 'f');
        while (std::fwrite(block.data(), 1, block.size(), fill) == block.size() && std::fflush(fill) == 0) {}
        std::fclose(fill);
        fs::resize_file("FILL", fs::file_size("FILL") / 1024 * 1024 - 1024);
        sync();
    }
    std::set<std::string> listed = Listing(dir.Path());
    SaveRefused();
    EXPECT_EQ(Listing(dir.Path()), listed) << "nothing of the new file is left";
    EXPECT_EQ(Slurp(dir.Path() / "CODEAPP.JDX"), kEarlier);
}

// The same fault without a mount: writes past 1000 bytes are refused. The signal the limit
// sends is ignored the way every entry point of the platform ignores it (pcrun and the front
// ends under a real limit: HostileInput and FileSizeLimit); the test puts it back after.
TEST_F(SaveFailure, AFileSizeLimitInTheMiddleOfTheFile) {
    ScratchDirectory dir(true);
    std::ofstream("CODEAPP.JDX", std::ios::binary) << kEarlier;
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    struct sigaction oldSignal {};
    sigaction(SIGXFSZ, nullptr, &oldSignal);
    pc::machine::IgnoreFileSizeSignal();
    rlimit small = old;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    SaveRefused();
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &oldSignal, nullptr);
    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"CODEAPP.JDX"});
    EXPECT_EQ(Slurp(fs::path(dir.Path()) / "CODEAPP.JDX"), kEarlier);
}

}  // namespace
