// The current directory as DOS sees it, text files and block reads.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "platform/dos.h"
#include "tests/platform/machine_fixture.h"
#include "tests/scratch_directory.h"

namespace {

class DosFiles : public MachineTest {
protected:
    static void Make(const std::string& name, const std::string& contents) {
        std::ofstream(name, std::ios::binary) << contents;
    }
    static std::vector<std::pair<std::string, uint8_t>> Search(const std::string& pattern, uint8_t mask) {
        std::vector<std::pair<std::string, uint8_t>> found;
        pc::SearchRec rec;
        for (int r = pc::FindFirst(pattern, mask, rec); r == 0; r = pc::FindNext(rec))
            found.emplace_back(rec.name, rec.attributes);
        return found;
    }
    ScratchDirectory scratch{true};
};

TEST_F(DosFiles, NameViewInCapitalsWithAliasesHiddenAndDirectories) {
    Make("art.ans", "a");
    Make("A very long name.ansi", "b");
    Make(".secret.zen", "c");
    Make("README", "d");
    ASSERT_EQ(mkdir("pics.gif", 0755), 0);
    auto all = Search("*.*", pc::attr::kAnyFile);
    std::set<std::string> names;
    for (auto& [n, a] : all) names.insert(n);
    EXPECT_EQ(names, (std::set<std::string>{"ART.ANS", "AVERYL~1.ANS", "SECRET.ZEN", "README", "PICS.GIF"}));
    for (auto& [n, a] : all) {
        if (n == "SECRET.ZEN") {
            EXPECT_TRUE(a & pc::attr::kHidden);
        }
        if (n == "PICS.GIF") {
            EXPECT_TRUE(a & pc::attr::kDirectory);
        }
    }
    // Without their bits in the mask hidden files and directories stay out.
    EXPECT_EQ(Search("*.*", 0).size(), 3u);
    // The alias opens the long file.
    pc::TextFile f;
    ASSERT_EQ(pc::TryReset(f, "AVERYL~1.ANS"), 0);
    EXPECT_EQ(pc::ReadLine(f), "b");
}

TEST_F(DosFiles, PatternsMatchLikeFileControlBlocks) {
    Make("ONE.ZEN", "");
    Make("TWO.ZENO", "");
    Make("THREE", "");
    Make("FOUR.GIF", "");
    auto names = [&](const std::string& p) {
        std::vector<std::string> out;
        for (auto& [n, a] : Search(p, pc::attr::kAnyFile)) out.push_back(n);
        return out;
    };
    // The search sees the short names only: the alias of TWO.ZENO ends in .ZEN.
    EXPECT_EQ(names("*.ZEN"), (std::vector<std::string>{"ONE.ZEN", "TWO~1.ZEN"}));
    EXPECT_EQ(names("*."), std::vector<std::string>{"THREE"});
    EXPECT_EQ(names("?OUR.*"), std::vector<std::string>{"FOUR.GIF"});
    EXPECT_EQ(names("*.zen"), (std::vector<std::string>{"ONE.ZEN", "TWO~1.ZEN"}));
}

TEST_F(DosFiles, TextReadingStopsBeforeCarriageReturnAndCtrlZ) {
    Make("T.TXT", "one\r\ntwo\nstill two\rthree\r\n\x1a" "hidden");
    pc::TextFile f;
    pc::Reset(f, "t.txt");
    std::vector<std::string> lines;
    while (!pc::Eof(f)) lines.push_back(pc::ReadLine(f));
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two\nstill two", "three"}));
    pc::Close(f);

    Make("LONG.TXT", std::string(300, 'x'));
    pc::Reset(f, "LONG.TXT");
    EXPECT_EQ(pc::ReadPiece(f).size(), 255u);
    EXPECT_FALSE(pc::Eoln(f));
    EXPECT_EQ(pc::ReadPiece(f).size(), 45u);
    EXPECT_TRUE(pc::Eoln(f));
    EXPECT_TRUE(pc::Eof(f));
}

TEST_F(DosFiles, CreatedFilesAreCapitalsAndOverwriteTheirDosTwin) {
    pc::TextFile f;
    pc::Rewrite(f, "zento.tmp");
    pc::WriteLine(f, "ART     .ANS ");
    pc::Close(f);
    std::ifstream in("ZENTO.TMP", std::ios::binary);
    std::string contents((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(contents, "ART     .ANS \r\n");

    Make("lower.txt", "old");
    pc::Rewrite(f, "LOWER.TXT");
    pc::Close(f);
    EXPECT_EQ(access("lower.txt", F_OK), 0);
    EXPECT_NE(access("LOWER.TXT", F_OK), 0);

    EXPECT_EQ(pc::TryErase("ZENTO.TMP"), 0);
    EXPECT_EQ(pc::TryErase("ZENTO.TMP"), pc::dos_error::kFileNotFound);
    EXPECT_EQ(Events(), (std::vector<std::string>{"file create ZENTO.TMP", "file create LOWER.TXT",
                                                  "file delete ZENTO.TMP",
                                                  "file delete ZENTO.TMP error 2"}));
}

TEST_F(DosFiles, ACreateNeverGoesThroughALinkNorIntoAnythingButAFile) {
    ScratchDirectory outside;
    const std::string target = outside.Path() + "/TARGET.TXT", absent = outside.Path() + "/ABSENT.TXT";
    Make(target, "precious");
    struct Case {
        const char* name;     // the link in the current directory
        std::string to;       // where it points
        const char* created;  // the name the new file gets
    } cases[] = {{"LIST.TMP", target, "LIST.TMP"},
                 {"list.tmp", target, "list.tmp"},  // the DOS twin of LIST.TMP
                 {"LIST.TMP", absent, "LIST.TMP"},
                 {"LIST.TMP", outside.Path(), "LIST.TMP"}};
    for (const Case& c : cases) {
        ASSERT_EQ(symlink(c.to.c_str(), c.name), 0) << c.name;
        pc::TextFile f;
        ASSERT_EQ(pc::TryRewrite(f, "LIST.TMP"), 0) << c.name << " -> " << c.to;
        pc::WriteLine(f, "new");
        pc::Close(f);
        struct stat st {};
        ASSERT_EQ(lstat(c.created, &st), 0) << c.name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name << " -> " << c.to;
        std::ifstream in(target);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "precious") << c.name;
        EXPECT_NE(access(absent.c_str(), F_OK), 0) << c.name;
        EXPECT_NE(access((outside.Path() + "/LIST.TMP").c_str(), F_OK), 0) << c.name;
        EXPECT_EQ(pc::TryErase("LIST.TMP"), 0);
        unlink(c.name);
    }
    // A pipe or a directory of that name is refused at once, and left as it was.
    ASSERT_EQ(mkfifo("PIPE.TMP", 0644), 0);
    ASSERT_EQ(mkdir("DIR.TMP", 0755), 0);
    for (const char* name : {"PIPE.TMP", "DIR.TMP"}) {
        pc::TextFile f;
        EXPECT_EQ(pc::TryRewrite(f, name), pc::dos_error::kAccessDenied) << name;
        EXPECT_EQ(pc::TryRewriteScratch(f, name), pc::dos_error::kAccessDenied) << name;
    }
    struct stat st {};
    ASSERT_EQ(lstat("PIPE.TMP", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(DosFiles, PaddedEntriesOpenAndBadNamesAreRefused) {
    Make("ART.ANS", "x");
    pc::TextFile f;
    EXPECT_EQ(pc::TryReset(f, "ART     .ANS"), 0);
    EXPECT_EQ(pc::TryReset(f, "../ART.ANS"), pc::dos_error::kPathNotFound);
    EXPECT_EQ(pc::TryReset(f, "NONE.ANS"), pc::dos_error::kFileNotFound);
    ASSERT_EQ(mkdir("SUB", 0755), 0);
    EXPECT_EQ(pc::TryReset(f, "SUB"), pc::dos_error::kAccessDenied);
}

TEST_F(DosFiles, BlockReadsGiveWhatIsThere) {
    Make("P.GIF", std::string(100, 'g'));
    pc::BlockFile f;
    ASSERT_EQ(pc::TryReset(f, "P.GIF"), 0);
    uint8_t buffer[64];
    size_t got = 0;
    EXPECT_EQ(pc::TryBlockRead(f, buffer, 64, got), 0);
    EXPECT_EQ(got, 64u);
    EXPECT_EQ(pc::TryBlockRead(f, buffer, 64, got), 0);
    EXPECT_EQ(got, 36u);
    EXPECT_EQ(pc::TryClose(f), 0);
}

TEST_F(DosFiles, ExecRunsAProgramWithOneArgumentAndNoShell) {
    Make("VIEWER.EXE", "#!/bin/sh\necho \"$#:$1\" > ran.txt\n");
    chmod("VIEWER.EXE", 0755);
    Make("art.rip", "");
    EXPECT_EQ(pc::Exec("VIEWER.EXE", "ART.RIP"), 0);
    std::ifstream in("ran.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "1:art.rip");  // the DOS name handed over as the file's real name
    EXPECT_EQ(pc::Exec("VIEWER.EXE", "a b;rm -rf x"), 0);
    std::ifstream again("ran.txt");
    std::getline(again, line);
    EXPECT_EQ(line, "1:a b;rm -rf x");
    EXPECT_EQ(pc::Exec("MISSING.EXE", "X"), pc::dos_error::kFileNotFound);
    // A name that begins with a dash is never an option.
    Make("-x.rip", "");
    EXPECT_EQ(pc::Exec("VIEWER.EXE", "-X.RIP"), 0);
    std::ifstream dash("ran.txt");
    std::getline(dash, line);
    EXPECT_EQ(line, "1:./-x.rip");
}

TEST_F(DosFiles, NoFileOfOursIsOpenInTheOutsideProgram) {
    Make("VIEWER.EXE", "#!/bin/sh\nfor fd in /proc/$$/fd/*; do readlink \"$fd\"; done > fds.txt\n");
    chmod("VIEWER.EXE", 0755);
    Make("ART.ANS", "x");
    Make("P.GIF", "g");
    pc::TextFile reading, writing;
    pc::BlockFile block;
    pc::Reset(reading, "ART.ANS");
    pc::Rewrite(writing, "OUT.TXT");
    ASSERT_EQ(pc::TryReset(block, "P.GIF"), 0);
    ASSERT_EQ(pc::Exec("VIEWER.EXE", ""), 0);
    std::ifstream in("fds.txt");
    std::string fds((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(fds.find("fds.txt"), std::string::npos) << fds;
    for (const char* name : {"ART.ANS", "OUT.TXT", "P.GIF"}) EXPECT_EQ(fds.find(name), std::string::npos) << fds;
}

}  // namespace
