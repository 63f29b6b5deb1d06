// The current directory as DOS sees it, text files and block reads.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/dos.h"
#include "platform/machine/dos_names.h"
#include "platform/machine/machine.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/scratch_directory.h"

namespace {

class DosFiles : public MachineTest {
protected:
    static void Make(const std::string& name, const std::string& contents) {
        std::ofstream(name, std::ios::binary) << contents;
    }
    static std::vector<std::string> Names(const std::string& pattern) {
        std::vector<std::string> names;
        for (auto& [n, a] : Search(pattern, pc::attr::kAnyFile)) names.push_back(n);
        return names;
    }
    static std::string Opened(const std::string& dosName) {
        pc::TextFile f;
        if (pc::TryReset(f, dosName) != 0) return "(none)";
        return pc::ReadLine(f);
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
    // A hard link of that name is a link too: the new file takes the name, and the other name
    // keeps what it held, through a plain create and through a scratch file's.
    for (bool scratch : {false, true}) {
        ASSERT_EQ(link(target.c_str(), "LIST.TMP"), 0);
        pc::TextFile f;
        ASSERT_EQ(scratch ? pc::TryRewriteScratch(f, "LIST.TMP") : pc::TryRewrite(f, "LIST.TMP"), 0);
        pc::WriteLine(f, "new");
        pc::Close(f);
        std::ifstream in(target);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "precious") << "scratch " << scratch;
        struct stat st {};
        ASSERT_EQ(lstat("LIST.TMP", &st), 0);
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(pc::TryErase("LIST.TMP"), 0);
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

// What another run of the program does with a scratch file: takes the file's lock without
// waiting. Gives the descriptor holding it, or -1 when the lock is held.
int LockAsAnotherRun(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class ScratchFiles : public DosFiles {
protected:
    void SetUp() override {
        DosFiles::SetUp();
        setenv("XDG_RUNTIME_DIR", privatePlace.Path().c_str(), 1);
    }
    void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }
    static void WriteList(const std::string& line) {
        pc::TextFile f;
        ASSERT_EQ(pc::TryRewriteScratch(f, "LIST.TMP"), 0);
        pc::WriteLine(f, line);
        pc::Close(f);
    }
    size_t PrivateFiles() const {
        size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(privatePlace.Path())) n += entry.is_regular_file();
        return n;
    }
    ScratchDirectory privatePlace;
};

TEST_F(ScratchFiles, OneRunHoldsTheDirectorysScratchFileUnderALockThroughEveryRewrite) {
    WriteList("first");
    const ino_t held = InodeOf("LIST.TMP");
    EXPECT_EQ(LockAsAnotherRun("LIST.TMP"), -1) << "the lock is held once the file is made";
    WriteList("second");
    EXPECT_EQ(InodeOf("LIST.TMP"), held) << "a rewrite empties the locked file, never a new one";
    EXPECT_EQ(LockAsAnotherRun("LIST.TMP"), -1) << "and the lock holds across it";
    EXPECT_EQ(Opened("LIST.TMP"), "second");
    EXPECT_EQ(PrivateFiles(), 0u);
    EXPECT_EQ(pc::TryErase("LIST.TMP"), 0);
    EXPECT_NE(access("LIST.TMP", F_OK), 0);
    int after = LockAsAnotherRun("LIST.TMP");
    EXPECT_GE(after, 0) << "the delete lets go of the lock";
    if (after >= 0) close(after);
    unlink("LIST.TMP");

    // A file left by a run that was killed holds no lock: the next run takes it.
    Make("LIST.TMP", "stale\r\n");
    WriteList("mine");
    EXPECT_EQ(Opened("LIST.TMP"), "mine");
    EXPECT_EQ(pc::TryErase("LIST.TMP"), 0);
}

TEST_F(ScratchFiles, AScratchFileAnotherRunHoldsStaysItsOwnAndTheRunGoesPrivate) {
    Make("LIST.TMP", "theirs\r\n");
    int theirs = LockAsAnotherRun("LIST.TMP");
    ASSERT_GE(theirs, 0);
    WriteList("mine");
    std::vector<std::string> files = EventsOf("file");
    EXPECT_NE(std::find(files.begin(), files.end(), "create private LIST.TMP"), files.end());
    WriteList("mine again");  // a rebuild while the other run holds it still
    EXPECT_EQ(Opened("LIST.TMP"), "mine again") << "the run reads its own list";
    EXPECT_EQ(PrivateFiles(), 1u);
    EXPECT_EQ(pc::TryErase("LIST.TMP"), 0);
    EXPECT_EQ(PrivateFiles(), 0u);
    std::ifstream in("LIST.TMP", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "theirs\r\n") << "never emptied nor deleted";
    close(theirs);
}

TEST_F(ScratchFiles, AFileThatTookTheLockedNamesPlaceIsNeitherReadNorDeleted) {
    WriteList("mine");
    ASSERT_EQ(unlink("LIST.TMP"), 0);
    Make("LIST.TMP", "another run's\r\n");
    pc::TextFile f;
    EXPECT_EQ(pc::TryReset(f, "LIST.TMP"), pc::dos_error::kFileNotFound);
    EXPECT_EQ(pc::TryErase("LIST.TMP"), pc::dos_error::kFileNotFound);
    std::ifstream in("LIST.TMP", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "another run's\r\n");
}

TEST_F(ScratchFiles, APackAmongTheProgramsInstalledDataKeepsItsScratchFilesPrivately) {
    // An installed tree of the test's own: share/morvanti/pack, reached through a link, and a
    // sibling whose name only begins like it.
    namespace fs = std::filesystem;
    ScratchDirectory tree;
    const std::string own = tree.Path() + "/share/morvanti";
    fs::create_directories(own + "/pack");
    fs::create_directories(tree.Path() + "/share/morvanti-art");
    fs::create_directory_symlink(own + "/pack", tree.Path() + "/pack-link");
    pc::machine::MachineConfig config;
    config.ownDataDirectory = tree.Path() + "/share/../share/morvanti";
    struct Case {
        const char* name;
        std::string place;
        bool kept;
    } cases[] = {{"the pack through a link", tree.Path() + "/pack-link", true},
                 {"the data folder itself", own, true},
                 {"a folder beside it", tree.Path() + "/share/morvanti-art", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::current_path(c.place);
        Reset(config);
        WriteList("list");
        EXPECT_EQ(access("LIST.TMP", F_OK) != 0, c.kept);
        EXPECT_EQ(PrivateFiles(), c.kept ? 1u : 0u);
        EXPECT_EQ(Opened("LIST.TMP"), "list");
        EXPECT_EQ(pc::TryErase("LIST.TMP"), 0);
        EXPECT_EQ(PrivateFiles(), 0u);
        EXPECT_NE(access("LIST.TMP", F_OK), 0);
    }
    fs::current_path(scratch.Path());
}

// Found by the fuzzer: a hidden ".secret.zen" comes before SECRET.ZEN in name order and took
// that DOS name in the listing, while an open of SECRET.ZEN went straight to the file spelt so:
// the listed name opened another file than the one listed, and that file was listed twice.
TEST_F(DosFiles, AFileSpeltAsItsDosNameOwnsItBeforeHiddenTwins) {
    Make(".secret.zen", "one dot");
    Make("..secret.zen", "two dots");
    Make("SECRET.ZEN", "plain");
    EXPECT_EQ(Search("*.*", pc::attr::kAnyFile),
              (std::vector<std::pair<std::string, uint8_t>>{{"SECRET.ZEN", pc::attr::kArchive},
                                                            {"SECRET~1.ZEN", pc::attr::kArchive | pc::attr::kHidden},
                                                            {"SECRET~2.ZEN", pc::attr::kArchive | pc::attr::kHidden}}));
    EXPECT_EQ(Opened("SECRET.ZEN"), "plain");
    EXPECT_EQ(Opened("SECRET~1.ZEN"), "two dots");
    EXPECT_EQ(Opened("SECRET~2.ZEN"), "one dot");
}

// Host names are UTF-8; DOS sees their characters in code page 437 (\x8E is Ä, \x84 ä). A
// name the page holds whole is a DOS name, in capitals; one with a character the page lacks
// gets an alias. A program may rewrite a file by such a name, but makes no new one by it.
TEST_F(DosFiles, NamesWithAccentsAreSeenInCodePage437) {
    Make("Äcid.zen", "acid");
    Make("日本.zen", "sun");
    EXPECT_EQ(Names("*.ZEN"), (std::vector<std::string>{"_~1.ZEN", "\x8E" "CID.ZEN"}));
    EXPECT_EQ(Opened("\x84" "cid.zen"), "acid");
    EXPECT_EQ(Opened("_~1.ZEN"), "sun");
    pc::TextFile f;
    ASSERT_EQ(pc::TryRewrite(f, "\x8E" "CID.ZEN"), 0);
    pc::WriteText(f, "again");
    pc::Close(f);
    EXPECT_EQ(Opened("\x8E" "CID.ZEN"), "again");
    EXPECT_EQ(pc::TryRewrite(f, "\x8E" "NEW.ZEN"), pc::dos_error::kPathNotFound);
    std::set<std::string> host;
    for (const auto& e : std::filesystem::directory_iterator(".")) host.insert(e.path().filename().string());
    EXPECT_EQ(host, (std::set<std::string>{"Äcid.zen", "日本.zen"}));
}

// DOS drops the dots and blanks that end a name, and so does the view of a directory.
TEST_F(DosFiles, DotsAndBlanksThatEndANameAreDropped) {
    for (const char* name : {"pic.zen.", "two.zen..", "art.exe.", "blank.zen ", "SEEN.ZEN", "seen.zen. "}) Make(name, name);
    EXPECT_EQ(Names("*.ZEN"), (std::vector<std::string>{"BLANK.ZEN", "PIC.ZEN", "SEEN.ZEN", "SEEN~1.ZEN", "TWO.ZEN"}));
    EXPECT_EQ(Names("*.EXE"), std::vector<std::string>{"ART.EXE"});
    EXPECT_EQ(Opened("pic.zen"), "pic.zen.");
    EXPECT_EQ(Opened("SEEN.ZEN"), "SEEN.ZEN");
    EXPECT_EQ(Opened("SEEN~1.ZEN"), "seen.zen. ");
    EXPECT_EQ(Opened("ART.EXE"), "art.exe.");
}

// Found by the fuzzer: a create took any name and made a host file of it in capitals, which
// the directory then showed under an alias only, so the name it was created by did not open it.
TEST_F(DosFiles, ACreateRefusesNamesDosCannotHold) {
    for (const char* name : {"a b.txt", "a.b.c", "longfilename.txt", "name.text", "esc\x1b.txt", "caf\xc3\xa9.txt",
                             "a+b.txt", "?.txt", "*.*"}) {
        pc::TextFile f;
        EXPECT_EQ(pc::TryRewrite(f, name), pc::dos_error::kPathNotFound) << name;
        EXPECT_EQ(pc::TryRewriteScratch(f, name), pc::dos_error::kPathNotFound) << name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(scratch.Path()));
    // Small letters and the blanks of a list entry still make an 8.3 name.
    pc::TextFile f;
    ASSERT_EQ(pc::TryRewrite(f, "new     .txt "), 0);
    pc::Close(f);
    EXPECT_EQ(Names("*.*"), std::vector<std::string>{"NEW.TXT"});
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

TEST_F(DosFiles, BlockFilesTellTheirSizeAndSeek) {
    Make("P.ANS", "0123456789");
    pc::BlockFile f;
    uint64_t size = 1;
    EXPECT_EQ(pc::TryFileSize(f, size), pc::dos_error::kFileNotOpen);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(pc::TrySeek(f, 0), pc::dos_error::kFileNotOpen);
    ASSERT_EQ(pc::TryReset(f, "P.ANS"), 0);
    EXPECT_EQ(pc::TryFileSize(f, size), 0);
    EXPECT_EQ(size, 10u);
    uint8_t buffer[8] = {};
    size_t got = 0;
    ASSERT_EQ(pc::TrySeek(f, 7), 0);
    EXPECT_EQ(pc::TryBlockRead(f, buffer, sizeof buffer, got), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "789");
    // Past the end there is nothing to read; a place no file can have is refused.
    ASSERT_EQ(pc::TrySeek(f, 1000), 0);
    EXPECT_EQ(pc::TryBlockRead(f, buffer, sizeof buffer, got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(pc::TrySeek(f, UINT64_MAX), pc::dos_error::kSeek);
    EXPECT_EQ(pc::TryClose(f), 0);
}

TEST_F(DosFiles, AliasesAreNumberedInOnePassAndFamiliesShareTheirNumbers) {
    char name[32];
    for (int i = 0; i < 1000; ++i) {
        std::snprintf(name, sizeof name, "long art name %04d.zen", i);
        Make(name, "");
    }
    for (int i = 0; i < 12; ++i) {
        std::snprintf(name, sizeof name, "longax %02d.zen", i);
        Make(name, "");
    }
    Make("LONGAR~3.ZEN", "");  // 8.3 names of their own that sit where aliases would go
    Make("longa~12.zen", "");
    auto before = pc::machine::ViewStats();
    std::vector<std::string> names = Names("*.ZEN");
    uint64_t probes = pc::machine::ViewStats().aliasProbes - before.aliasProbes;

    ASSERT_EQ(names.size(), 1014u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "every name once";
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "listed in the order of the DOS names";
    // Numbered in the order of the host names: the capitals first, then the 1000 long names,
    // the twelve others, the small letters.
    const std::pair<const char*, const char*> expected[] = {
        {"LONGAR~3.ZEN", "LONGAR~3.ZEN"},           {"long art name 0000.zen", "LONGAR~1.ZEN"},
        {"long art name 0002.zen", "LONGAR~4.ZEN"}, {"long art name 0007.zen", "LONGAR~9.ZEN"},
        {"long art name 0008.zen", "LONGA~10.ZEN"}, {"long art name 0010.zen", "LONGA~13.ZEN"},
        {"long art name 0096.zen", "LONGA~99.ZEN"}, {"long art name 0097.zen", "LONG~100.ZEN"},
        {"long art name 0996.zen", "LONG~999.ZEN"}, {"long art name 0997.zen", "LON~1000.ZEN"},
        {"long art name 0999.zen", "LON~1002.ZEN"},
        // LONGAX~n until nine; from ten on the family of LONGA~nn and LONG~nnn is full.
        {"longax 00.zen", "LONGAX~1.ZEN"},          {"longax 08.zen", "LONGAX~9.ZEN"},
        {"longax 09.zen", "LON~1003.ZEN"},          {"longax 11.zen", "LON~1005.ZEN"},
        {"longa~12.zen", "LONGA~12.ZEN"},
    };
    for (auto& [host, alias] : expected) {
        auto entry = pc::machine::FindEntry(alias);
        EXPECT_EQ(entry ? entry->hostName : "(none)", host) << alias;
    }
    // Each alias is found with a look or two, never by counting up from 1 again (half a
    // million looks for these names).
    EXPECT_LE(probes, 2u * 1012u);
}

TEST_F(DosFiles, TheViewIsBuiltOncePerChangeOfTheDirectory) {
    Make("long name a.zen", "a");
    Make("long name b.zen", "b");
    Make("ART.ZEN", "art");
    Make("picture.gif", "");
    auto before = pc::machine::ViewStats();
    for (const char* pattern : {"*.ZEN", "*.GIF", "*.RIP"}) Search(pattern, pc::attr::kAnyFile);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Opened("LONGNA~2.ZEN"), "b");
        EXPECT_EQ(Opened("picture.gif"), "");
    }
    EXPECT_EQ(pc::machine::ViewStats().builds - before.builds, 1u) << "one build for searches and opens";

    // Our own creates and deletes show at once.
    pc::TextFile f;
    pc::Rewrite(f, "NEW.ZEN");
    pc::Close(f);
    EXPECT_EQ(Names("*.ZEN"), (std::vector<std::string>{"ART.ZEN", "LONGNA~1.ZEN", "LONGNA~2.ZEN", "NEW.ZEN"}));
    pc::Erase("NEW.ZEN");
    EXPECT_EQ(Names("*.ZEN"), (std::vector<std::string>{"ART.ZEN", "LONGNA~1.ZEN", "LONGNA~2.ZEN"}));

    // Changes from outside show, also those the directory's stamp cannot tell from the last
    // one: a new name that comes first takes ~1, and a gone one gives its number up.
    Make("long name 0.zen", "0");
    pc::machine::RestampViewForTest();
    EXPECT_EQ(Names("*.ZEN"), (std::vector<std::string>{"ART.ZEN", "LONGNA~1.ZEN", "LONGNA~2.ZEN", "LONGNA~3.ZEN"}));
    EXPECT_EQ(Opened("LONGNA~1.ZEN"), "0");
    std::remove("long name 0.zen");
    std::remove("long name a.zen");
    pc::machine::RestampViewForTest();
    EXPECT_EQ(Opened("LONGNA~1.ZEN"), "b");
    EXPECT_EQ(Names("*.ZEN"), (std::vector<std::string>{"ART.ZEN", "LONGNA~1.ZEN"}));

    // Another directory is seen as itself.
    ScratchDirectory other{true};
    Make("long name z.zen", "z");
    EXPECT_EQ(Names("*.ZEN"), std::vector<std::string>{"LONGNA~1.ZEN"});
    EXPECT_EQ(Opened("LONGNA~1.ZEN"), "z");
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

// The platform ignores the file size limit's signal so that a write past it fails as on a full
// disk; an outside program is not the platform's and gets the signal as the process found it.
TEST_F(DosFiles, TheOutsideProgramGetsTheFileSizeSignalAtItsDefault) {
    struct sigaction found {}, byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(SIGXFSZ, &byDefault, &found);
    pc::machine::IgnoreFileSizeSignal();
    Make("VIEWER.EXE", "#!/bin/sh\nsed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > ignored.txt\n");
    chmod("VIEWER.EXE", 0755);
    EXPECT_EQ(pc::Exec("VIEWER.EXE", ""), 0);
    struct sigaction now {};
    sigaction(SIGXFSZ, &found, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN) << "ignored in the platform's own process";
    std::ifstream in("ignored.txt");
    std::string mask;
    ASSERT_TRUE(std::getline(in, mask));
    EXPECT_EQ(std::stoull(mask, nullptr, 16) & (1ull << (SIGXFSZ - 1)), 0u) << "ignored in the outside program: " << mask;
}

}  // namespace
