// Injected file faults: the N-th operation of a kind fails with the error a failing disk gives
// and leaves the files as that failure would; a disk that fills up takes what fits of the
// write that fills it. Through the services, through the run-time error report, and from
// pcrun's command line.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/program.h"
#include "tests/support/files.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/pcrun.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using pc::machine::FileOp;
namespace err = pc::dos_error;

using test_support::Slurp;

void Make(const std::string& name, const std::string& contents) { test_support::WriteFile(name, contents); }

// Fixture for the tests that call the file services directly. Files are named without a directory
// throughout, and Listing reads the scratch directory, so the two must be the same place for the
// comparisons to mean anything.
class FaultInjection : public MachineTest {
protected:
    // A fresh machine whose operation of the kind fails at its nth time.
    void FailAt(FileOp op, uint64_t nth, int error = 0) {
        // Both arrays are indexed by the numeric value of the operation kind. An error of 0 leaves
        // the choice to the machine, which then reports the usual code for that kind. Reset
        // installs a fresh machine, so counting starts again with each call.
        pc::machine::MachineConfig config;
        config.fileFaults.failNth[static_cast<size_t>(op)] = nth;
        config.fileFaults.error[static_cast<size_t>(op)] = error;
        Reset(config);
    }
    std::set<std::string> Listing() const { return test_support::Listing(scratch.Path()); }
    // Keeps the events that start with "file " and cuts those five characters off, so "file create
    // F2.TXT error 5" becomes "create F2.TXT error 5". Order is kept, which lets callers compare
    // whole sequences or look at the last entry.
    std::vector<std::string> FileEvents() const {
        std::vector<std::string> out;
        for (const std::string& e : Events())
            if (e.rfind("file ", 0) == 0) out.push_back(e.substr(5));
        return out;
    }
    ScratchDirectory scratch{true};
};

// One operation of each kind on files named for the round, so that every round starts from the
// same directory; each gives its DOS result and, once all are done, what the files hold.
struct KindCase {
    const char* name;
    FileOp op;
    int usualError;
    // Must perform its kind of operation exactly once per call. The fault is set for the second
    // operation, so a further one would move the failure out of round 2. Other kinds may be used
    // freely for preparation and tidying up.
    std::function<int(int round)> once;
    std::function<std::string(int failedRound)> filesAfter;  // what the failure left
    std::string after;                                       // and what it must leave
    const char* logged;                                      // the log line of the failure
};

TEST_F(FaultInjection, TheNthOperationOfAKindFailsWithTheDiskError) {
    auto name = [](int round) {
        std::string n = "F";
        n.append(std::to_string(round)).append(".TXT");
        return n;
    };
    const KindCase cases[] = {
        {"create refused, the earlier file untouched", FileOp::Create, err::kAccessDenied,
         [&](int round) {
             // Puts contents in place before the create, so a refused create that had already
             // truncated the file would show. This helper's own writing is not counted as a
             // create, otherwise round 1 would fail instead of round 2.
             Make(name(round), "earlier");
             pc::TextFile f;
             int e = pc::TryRewrite(f, name(round));
             if (!e) pc::TryClose(f);
             return e;
         },
         [&](int failed) { return Slurp(name(failed)); }, "earlier", "create F2.TXT error 5"},
        {"write of a full disk, nothing of it written", FileOp::Write, err::kDiskWrite,
         [&](int round) {
             pc::TextFile f;
             pc::TryRewrite(f, name(round));
             // Only this result is returned. The close after it still has to run so that the
             // file's contents can be read back, but its result does not matter here.
             int e = pc::TryWriteText(f, "text");
             pc::TryClose(f);
             return e;
         },
         [&](int failed) { return std::string("[").append(Slurp(name(failed))).append("]"); }, "[]",
         "write F2.TXT error 101"},
        {"close of a written file", FileOp::Close, err::kDiskWrite,
         [&](int round) {
             pc::TextFile f;
             pc::TryRewrite(f, name(round));
             pc::TryWriteText(f, "text");
             return pc::TryClose(f);
         },
         [&](int) { return std::string(); }, "", "close F2.TXT error 101"},
        {"close of a file read", FileOp::Close, err::kDiskRead,
         [&](int round) {
             // The same operation as in the case before, on a file opened for reading: the usual
             // error is then 100 rather than 101, so the code depends on how the file was opened.
             Make(name(round), "x");
             pc::BlockFile f;
             pc::TryReset(f, name(round));
             return pc::TryClose(f);
         },
         [&](int) { return std::string(); }, "", "close F2.TXT error 100"},
        {"open of a file that is there", FileOp::Open, err::kFileNotFound,
         [&](int round) {
             Make(name(round), "x");
             pc::TextFile f;
             int e = pc::TryReset(f, name(round));
             if (!e) pc::TryClose(f);
             return e;
         },
         [&](int) { return std::string(); }, "", "open F2.TXT error 2"},
        {"block read", FileOp::Read, err::kDiskRead,
         [&](int round) {
             Make(name(round), "abc");
             pc::BlockFile f;
             pc::TryReset(f, name(round));
             uint8_t buffer[8];
             // Starts at a value the read cannot give for a three-byte file, so a failing call
             // that leaves the count untouched is noticed.
             size_t actual = 99;
             int e = pc::TryBlockRead(f, buffer, sizeof buffer, actual);
             pc::TryClose(f);
             // Packs error and count into one number: error 100 with nothing read gives 1000,
             // while an untouched count would give 1099. Success gives 0 whatever was read.
             return e ? e * 10 + static_cast<int>(actual) : 0;  // nothing read with the error
         },
         [&](int) { return std::string(); }, "", "read F2.TXT error 100"},
        {"delete refused, the file stays", FileOp::Delete, err::kAccessDenied,
         [&](int round) {
             Make(name(round), "kept");
             return pc::TryErase(name(round));
         },
         [&](int failed) { return Slurp(name(failed)); }, "kept", "delete F2.TXT error 5"},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int error : {0, 83}) {  // the disk's own error, then one asked for
            // Removes what the previous pass left, since the file names repeat from pass to pass.
            for (const auto& e : fs::directory_iterator(scratch.Path())) fs::remove(e.path());
            // The second of three operations is chosen so that round 1 shows the fault does not
            // come early and round 3 shows it does not persist.
            FailAt(c.op, 2, error);
            int want = error ? error : c.usualError;
            // Matches the packing in the block read case, where a count of 0 is added to ten times
            // the error.
            if (c.op == FileOp::Read) want *= 10;
            std::vector<int> results;
            for (int round = 1; round <= 3; ++round) results.push_back(c.once(round));
            EXPECT_EQ(results, (std::vector<int>{0, want, 0})) << "error " << error;
            EXPECT_EQ(c.filesAfter(2), c.after);
            std::string logged = c.logged;
            // The table holds the line with the usual code. For a requested error the number after
            // the last space is replaced: "create F2.TXT error 5" becomes "create F2.TXT error
            // 83".
            if (error) logged = logged.substr(0, logged.rfind(' ') + 1) + std::to_string(error);
            std::vector<std::string> files = FileEvents();
            EXPECT_EQ(std::count(files.begin(), files.end(), logged), 1) << logged;
        }
    }
}

TEST_F(FaultInjection, AFailedCloseNeverPutsAWholeFileInPlace) {
    Make("APP.JDX", "the earlier application");
    FailAt(FileOp::Close, 1);
    pc::TextFile f;
    ASSERT_EQ(pc::TryRewriteWhole(f, "APP.JDX"), 0);
    ASSERT_EQ(pc::TryWriteText(f, "the new one"), 0);
    EXPECT_EQ(pc::TryClose(f), err::kDiskWrite);
    // The whole listing is compared, not just the one file, so a leftover under another name would
    // fail the test too.
    EXPECT_EQ(Listing(), std::set<std::string>{"APP.JDX"});
    EXPECT_EQ(Slurp("APP.JDX"), "the earlier application");
}

TEST_F(FaultInjection, AFullDiskTakesWhatFitsThenRefusesEveryWrite) {
    pc::machine::MachineConfig config;
    // Of the ten bytes the first write takes eight, leaving room for "ab" out of "abcdef". That
    // write still reports an error although part of it reached the file, and the single byte after
    // it finds no room.
    config.fileFaults.diskFullAfterBytes = 10;
    Reset(config);
    pc::TextFile a, b;
    ASSERT_EQ(pc::TryRewrite(a, "A.TXT"), 0);
    EXPECT_EQ(pc::TryWriteText(a, "12345678"), 0);
    EXPECT_EQ(pc::TryWriteText(a, "abcdef"), err::kDiskWrite);
    EXPECT_EQ(pc::TryWriteText(a, "z"), err::kDiskWrite);
    EXPECT_EQ(pc::TryClose(a), 0);
    EXPECT_EQ(Slurp("A.TXT"), "12345678ab");
    ASSERT_EQ(pc::TryRewrite(b, "B.TXT"), 0);  // the limit counts every file of the run
    EXPECT_EQ(pc::TryWriteText(b, "c"), err::kDiskWrite);
    // An empty write needs no room, so it succeeds on a full disk.
    EXPECT_EQ(pc::TryWriteText(b, ""), 0);
    pc::TryClose(b);
    EXPECT_EQ(Slurp("B.TXT"), "");
    // Successful writes and closes do not appear in the log; creates do, and so do the failures.
    EXPECT_EQ(FileEvents(), (std::vector<std::string>{"create A.TXT", "write A.TXT error 101",
                                                      "write A.TXT error 101", "create B.TXT",
                                                      "write B.TXT error 101"}));
}

// Writes three lines and reads them back with the services that end the program on a failure.
void LinesProgram() {
    // The fault table below counts on this sequence: one create, three writes, the close of the
    // written file, one open, the reads, the close of the read file, one delete. Adding or moving
    // a file operation changes which one a given count hits.
    pc::TextFile f;
    pc::Rewrite(f, "LINES.TXT");
    for (const char* line : {"one", "two", "three"}) pc::WriteLine(f, line);
    pc::Close(f);
    pc::Reset(f, "LINES.TXT");
    while (!pc::Eof(f)) pc::Write(pc::ReadLine(f) + " ");
    pc::Close(f);
    pc::Erase("LINES.TXT");
}

TEST_F(FaultInjection, ServicesThatCannotFailQuietlyEndWithTheReport) {
    // The table keeps pointers into this string, so it must outlive the cases.
    const std::string whole = "one\r\ntwo\r\nthree\r\n";
    struct Case {
        FileOp op;
        uint64_t nth;
        // A value of 0 or more selects the disk limit and nth is then ignored; -1 means the fault
        // is set by kind and count. With a limit of 7, "one\r\n" takes five bytes and two remain,
        // hence "one\r\ntw".
        int64_t diskFullAfter;
        int code;
        const char* logged;
        const char* left;  // what LINES.TXT holds afterwards, or null for none
    } cases[] = {
        {FileOp::Create, 1, -1, 5, "create LINES.TXT error 5", nullptr},
        {FileOp::Write, 2, -1, 101, "write LINES.TXT error 101", "one\r\n"},  // a line is one write
        {FileOp::Write, 1, 7, 101, "write LINES.TXT error 101", "one\r\ntw"},
        {FileOp::Close, 1, -1, 101, "close LINES.TXT error 101", whole.c_str()},
        {FileOp::Open, 1, -1, 2, "open LINES.TXT error 2", whole.c_str()},
        {FileOp::Read, 1, -1, 100, "read LINES.TXT error 100", whole.c_str()},
        {FileOp::Close, 2, -1, 100, "close LINES.TXT error 100", whole.c_str()},
        {FileOp::Delete, 1, -1, 5, "delete LINES.TXT error 5", whole.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        std::error_code ignored;
        // Most cases leave the file behind, which would spoil the check that a refused create
        // leaves none.
        fs::remove("LINES.TXT", ignored);
        pc::machine::MachineConfig config;
        if (c.diskFullAfter >= 0) config.fileFaults.diskFullAfterBytes = c.diskFullAfter;
        else config.fileFaults.failNth[static_cast<size_t>(c.op)] = c.nth;
        Reset(config);
        EXPECT_EQ(pc::machine::RunProgram(LinesProgram), c.code);
        EXPECT_NE(Row(1).find("Runtime error " + std::to_string(c.code) + " at "), std::string::npos) << Row(1);
        std::vector<std::string> files = FileEvents();
        // Has to stop the test here, because back() on an empty vector is undefined.
        ASSERT_FALSE(files.empty());
        // The failure ends the program, so no later file operation may follow it in the log.
        EXPECT_EQ(files.back(), c.logged);
        if (c.left) EXPECT_EQ(Slurp("LINES.TXT"), c.left);
        else EXPECT_FALSE(fs::exists("LINES.TXT"));
    }
}

// pcrun's switches: a program that creates a file ends with the report of the injected fault.
void CreateProgram() {
    // One create, one write of ten bytes and one close, so a fault set for a second create is
    // never reached and the run ends normally.
    pc::TextFile f;
    pc::Rewrite(f, "OUT.TXT");
    pc::WriteText(f, "0123456789");
    pc::Close(f);
}

int RunPcrun(std::vector<std::string> args) {
    return test_support::RunPcrunHere(std::move(args), {{"create", CreateProgram}});
}

TEST(FaultSwitches, PcrunInjectsTheFaultsItIsGiven) {
    ScratchDirectory dir;
    // The optional third part of a fault value is the error, which becomes the exit status:
    // "create:1:3" ends with 3. Where both write and close are set to fail, the write comes first
    // and ends the run with the file empty.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* left;  // what OUT.TXT holds, or null when there is none
    } cases[] = {
        {{}, 0, "0123456789"},
        {{"--fail-file-op", "create:1"}, 5, nullptr},
        {{"--fail-file-op", "create:2"}, 0, "0123456789"},
        {{"--fail-file-op", "create:1:3"}, 3, nullptr},
        {{"--fail-file-op", "write:1", "--fail-file-op", "close:1"}, 101, ""},
        {{"--disk-full-after", "4"}, 101, "0123"},
        {{"--disk-full-after", "0"}, 101, ""},
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        fs::remove(dir.Path() + "/OUT.TXT", ignored);
        // The log goes beside the scratch directory rather than into it, so it needs its own
        // removal at the end. The switches of the case are added next and the program name comes
        // last.
        std::vector<std::string> args = {"-C", dir.Path(), "--log", dir.Path() + "/../fault.log"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("create");
        EXPECT_EQ(RunPcrun(args), c.status) << testing::PrintToString(c.args);
        if (c.left) EXPECT_EQ(Slurp(dir.Path() + "/OUT.TXT"), c.left) << testing::PrintToString(c.args);
        else EXPECT_FALSE(fs::exists(dir.Path() + "/OUT.TXT")) << testing::PrintToString(c.args);
    }
    fs::remove(dir.Path() + "/../fault.log");
}

TEST(FaultSwitches, BadValuesAreUsageErrorsThatNameThem) {
    const std::vector<std::string> bad[] = {
        {"--fail-file-op", "rename:1"}, {"--fail-file-op", "create"},       {"--fail-file-op", "create:0"},
        {"--fail-file-op", "write:x"},  {"--fail-file-op", "open:1:0"},     {"--fail-file-op", "open:1:300"},
        {"--disk-full-after", "-1"},    {"--disk-full-after", "lots"},      {"--fail-file-op"},
    };
    for (const auto& args : bad) {
        std::vector<std::string> all = args;
        // In the entry that has a switch without a value, this name lands directly behind the
        // switch.
        all.push_back("create");
        testing::internal::CaptureStderr();
        int status = RunPcrun(all);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << testing::PrintToString(args);
        // A bad value must be quoted in the message; where the entry has no value, the switch
        // itself must be named. The message must also be exactly one line.
        EXPECT_NE(said.find(args.size() > 1 ? "'" + args[1] + "'" : args[0]), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    testing::internal::CaptureStderr();
    // Two faults of the same kind are refused even with different counts, since there is one count
    // per kind. Faults of different kinds can be combined.
    EXPECT_EQ(RunPcrun({"--fail-file-op", "read:1", "--fail-file-op", "read:2", "create"}), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("read twice"), std::string::npos);
}

}  // namespace
