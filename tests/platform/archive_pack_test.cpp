// Archives read into a pack in memory: every format to the same pack, hostile entries left
// out, the one top folder, the limits against bombs, broken, cut, encrypted and foreign bytes,
// and the pack as the DOS file services show it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine/machine.h"
#include "platform/pack/archive_pack.h"
#include "tests/support/archives.h"
#include "tests/support/files.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/scratch_directory.h"

namespace {

using pc::machine::ArchiveLimits;
using pc::machine::ArchivePack;
using pc::machine::ArchiveResult;
using test_support::ArchiveBytes;
using test_support::ArchiveEntry;
using test_support::ArchiveFormat;
using test_support::EntryKind;
using test_support::FileEntry;

// The two outputs that a read fills by reference sit beside its result, so a test can look at the
// pack, the skip counts and the error line after a single call.
struct Outcome {
    ArchiveResult result = ArchiveResult::Refused;
    ArchivePack read;
    std::string error;
};

// The bytes go in as pointer and size, so zero bytes inside an archive count like the others. A
// test that gives no limits gets the defaults that ArchiveLimits carries itself.
Outcome ReadBytes(const std::string& bytes, const ArchiveLimits& limits = {}) {
    Outcome o;
    o.result = pc::machine::ReadArchiveBytes(bytes.data(), bytes.size(), limits, o.read, o.error);
    return o;
}

// The pack's names in order, a folder with a slash after it.
std::vector<std::string> Names(const ArchivePack& read) {
    std::vector<std::string> names;
    // A refused read leaves no pack, and this gives an empty list for it instead of following a
    // null pointer.
    if (!read.pack) return names;
    for (const auto& f : read.pack->files) names.push_back(f.hostName + (f.directory ? "/" : ""));
    return names;
}

// An empty file gives "" and a name that is not there gives "(missing)", so the two cannot be
// taken for each other. A folder is found too and, having no bytes, also gives "".
std::string BytesOf(const ArchivePack& read, const std::string& name) {
    const pc::machine::MemoryPackFile* f = read.pack ? read.pack->Find(name) : nullptr;
    return f ? std::string(f->bytes.view()) : "(missing)";
}

// Tests below lean on details of these entries. ART.ANS is 12 bytes long: 7 of escape sequence, 3
// letters, CR and LF. EMPTY.TXT has no bytes, GIFS holds a file of its own, and "long name.zen"
// fits no DOS name and at 70000 bytes is longer than 16 bits can count. A change here must be
// followed in the listings, sizes and traces that expect them.
const std::vector<ArchiveEntry> kSmallPack = {
    {.name = "ART.ANS", .bytes = "\x1b[1;33mart\r\n"},
    {.name = "EMPTY.TXT"},
    {.name = "GIFS", .kind = EntryKind::Directory},
    {.name = "GIFS/SUN.GIF", .bytes = "GIF89a"},
    {.name = "long name.zen", .bytes = std::string(70000, 'z')},
};

// The same entries go through each format in the list, and the same names and bytes are expected
// back, so a format that loses an empty file, a blank in a name or the end of a long file shows up
// here.
TEST(ArchivePack, EveryFormatGivesTheSamePack) {
    const ArchiveFormat formats[] = {ArchiveFormat::Zip,   ArchiveFormat::SevenZip, ArchiveFormat::Tar,
                                     ArchiveFormat::TarGz, ArchiveFormat::TarXz,    ArchiveFormat::Cpio,
                                     ArchiveFormat::Iso,   ArchiveFormat::Lha};
    for (ArchiveFormat format : formats) {
        SCOPED_TRACE(archive_maker::FormatName(format));
        Outcome o = ReadBytes(ArchiveBytes(kSmallPack, format));
        // An ASSERT leaves the whole test, not just this pass of the loop: formats after a failing
        // one are not tried.
        ASSERT_EQ(o.result, ArchiveResult::Read) << o.error;
        // The pack lists its top level only: SUN.GIF is not named here, its folder GIFS/ stands
        // for it. Capitals come before small letters, as in byte order, which is why "long
        // name.zen" is last.
        EXPECT_EQ(Names(o.read), (std::vector<std::string>{"ART.ANS", "EMPTY.TXT", "GIFS/", "long name.zen"}));
        EXPECT_EQ(BytesOf(o.read, "ART.ANS"), "\x1b[1;33mart\r\n");
        EXPECT_EQ(BytesOf(o.read, "EMPTY.TXT"), "");
        EXPECT_EQ(BytesOf(o.read, "long name.zen"), std::string(70000, 'z'));
    }
}

// Each case packs one entry that must not come in after a harmless ART.ANS. The read must succeed,
// keep ART.ANS alone and add one to the counter that names the reason.
TEST(ArchivePack, HostileEntriesAreLeftOutAndTheRestIsKept) {
    struct Case {
        const char* name;
        ArchiveEntry entry;
        ArchiveFormat format;
        // A pointer to member lets each row name the counter it expects to rise, so one loop can
        // check four different reasons.
        size_t pc::machine::ArchiveSkips::*counted;
    };
    using Skips = pc::machine::ArchiveSkips;
    // Paths are judged by where they end, not by how they begin: "A/../../EVIL.ANS" goes one down
    // and two up, which is one above the top. The name of 256 letters is one longer than the 255
    // bytes a Linux file name may have. Programs are judged by the name DOS would make:
    // "setup.exec" is cut to the extension EXE, "RUN.EX E" loses its blank, and "T.COM. ." loses
    // the dots and blanks at its end.
    const Case cases[] = {
        {"a name that climbs out", FileEntry("../EVIL.ANS", "x"), ArchiveFormat::Zip, &Skips::outside},
        {"a climb further in", FileEntry("A/../../EVIL.ANS", "x"), ArchiveFormat::Tar, &Skips::outside},
        {"an absolute name", FileEntry("/tmp/EVIL.ANS", "x"), ArchiveFormat::Tar, &Skips::outside},
        {"a DOS drive", FileEntry("C:\\EVIL.ANS", "x"), ArchiveFormat::Zip, &Skips::outside},
        {"a DOS climb", FileEntry("..\\EVIL.ANS", "x"), ArchiveFormat::Zip, &Skips::outside},
        {"a DOS climb in an LHA file", FileEntry("..\\EVIL.ANS", "x"), ArchiveFormat::Lha, &Skips::outside},
        {"a name too long for a host", FileEntry(std::string(256, 'n'), "x"), ArchiveFormat::Tar, &Skips::outside},
        {"a link", {.name = "EVIL.ANS", .kind = EntryKind::Symlink, .target = "/etc/passwd"}, ArchiveFormat::Zip,
         &Skips::special},
        {"a pipe", {.name = "EVIL.ANS", .kind = EntryKind::Fifo}, ArchiveFormat::Tar, &Skips::special},
        {"a character device", {.name = "EVIL.ANS", .kind = EntryKind::CharDevice}, ArchiveFormat::Tar,
         &Skips::special},
        {"a block device", {.name = "EVIL.ANS", .kind = EntryKind::BlockDevice}, ArchiveFormat::Cpio, &Skips::special},
        {"an encrypted file", {.name = "EVIL.ANS", .bytes = "secret", .password = "zento"}, ArchiveFormat::Zip,
         &Skips::encrypted},
        {"the RIP viewer", {.name = "VECTORIX.EXE", .bytes = "#!/bin/sh\n", .mode = 0755}, ArchiveFormat::Tar,
         &Skips::programs},
        {"a hidden one in small letters", FileEntry(".vectorix.exe", "MZ"), ArchiveFormat::Zip, &Skips::programs},
        {"a COM file", FileEntry("EVIL.COM", "MZ"), ArchiveFormat::Zip, &Skips::programs},
        {"a program behind a long extension", FileEntry("setup.exec", "MZ"), ArchiveFormat::Zip, &Skips::programs},
        {"a program behind a character DOS drops", FileEntry("RUN.EX E", "MZ"), ArchiveFormat::Tar, &Skips::programs},
        {"a program behind a dot at the end", FileEntry("art.exe.", "MZ"), ArchiveFormat::Zip, &Skips::programs},
        {"a program behind dots and blanks", FileEntry("T.COM. .", "MZ"), ArchiveFormat::Zip, &Skips::programs},
        {"a batch file in a folder", FileEntry("SUB/EVIL.BAT", "@echo off"), ArchiveFormat::Zip, &Skips::programs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The harmless file matters to the result: an archive whose files are all encrypted is
        // refused, as a later test shows, while one with a file to keep is read and the rest
        // counted.
        Outcome o = ReadBytes(ArchiveBytes({FileEntry("ART.ANS", "art"), c.entry}, c.format));
        ASSERT_EQ(o.result, ArchiveResult::Read) << o.error;
        EXPECT_EQ(Names(o.read), std::vector<std::string>{"ART.ANS"});
        EXPECT_EQ(BytesOf(o.read, "ART.ANS"), "art");
        EXPECT_EQ(o.read.skips.*c.counted, 1u);
    }
}

// When everything in the archive lies under a single top folder, that folder is taken away and its
// contents become the top of the pack. One more name beside it, file or folder, keeps it in place.
TEST(ArchivePack, OneTopFolderIsThePack) {
    struct Case {
        const char* name;
        std::vector<ArchiveEntry> entries;
        std::vector<std::string> pack;
    };
    // In the first case PACK07 goes, so ART.ANS and SUB/ move up, while X.ANS stays inside SUB. In
    // the deep case A/ has no entry of its own and comes from the path of D.ANS; it stays because
    // E.ANS lies beside it. An archive of one empty folder is still read, as a pack without files.
    const Case cases[] = {
        {"one top folder", {FileEntry("PACK07/ART.ANS", "a"), FileEntry("PACK07/SUB/X.ANS", "x")},
         {"ART.ANS", "SUB/"}},
        {"the folder's own entry too",
         {{.name = "PACK07/", .kind = EntryKind::Directory}, FileEntry("PACK07/ART.ANS", "a")},
         {"ART.ANS"}},
        {"two top folders", {FileEntry("A/ART.ANS", "a"), FileEntry("B/ART.ANS", "b")}, {"A/", "B/"}},
        {"a file beside the folder", {FileEntry("PACK07/ART.ANS", "a"), FileEntry("README", "r")},
         {"PACK07/", "README"}},
        {"only a file", {FileEntry("ART.ANS", "a")}, {"ART.ANS"}},
        {"a deep file shows only its folder", {FileEntry("A/B/C/D.ANS", "d"), FileEntry("E.ANS", "e")},
         {"A/", "E.ANS"}},
        {"nothing but folders", {{.name = "EMPTY/", .kind = EntryKind::Directory}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = ReadBytes(ArchiveBytes(c.entries));
        ASSERT_EQ(o.result, ArchiveResult::Read) << o.error;
        EXPECT_EQ(Names(o.read), c.pack);
    }
}

// Of a name given twice the later entry stands, as an unpacker leaves it, and only its bytes
// count against the limit.
TEST(ArchivePack, ANameGivenAgainReplacesTheEarlierEntry) {
    // The limit of 1000 and the size of 600 belong together: one big file fits, two at once make
    // 1200 and do not.
    const ArchiveLimits limits{.totalBytes = 1000};
    const std::string big(600, 'b');
    struct Case {
        const char* name;
        std::vector<ArchiveEntry> entries;
        ArchiveFormat format;
        std::vector<std::string> pack;
        std::string art;  // ART.ANS's bytes
    };
    // The folder and link cases hold two files of 600 bytes, so they can be read only if the 600
    // of the first ART.ANS are given back when the later entry takes its name. The link itself is
    // left out, yet it still removes the file before it: ART.ANS is then missing, not restored to
    // its earlier bytes. Names are compared after they are tidied, so "./ART.ANS" and "P//ART.ANS"
    // meet the entries they repeat.
    const Case cases[] = {
        {"the same name", {FileEntry("ART.ANS", "first"), FileEntry("B.ANS", "b"), FileEntry("ART.ANS", "second")},
         ArchiveFormat::Tar, {"ART.ANS", "B.ANS"}, "second"},
        {"written another way", {FileEntry("ART.ANS", "first"), FileEntry("./ART.ANS", "second")}, ArchiveFormat::Zip,
         {"ART.ANS"}, "second"},
        {"in the one top folder", {FileEntry("P/ART.ANS", "first"), FileEntry("P//ART.ANS", "second")},
         ArchiveFormat::Zip, {"ART.ANS"}, "second"},
        {"each copy within the limit, both past it", {FileEntry("ART.ANS", big), FileEntry("ART.ANS", "small")},
         ArchiveFormat::Tar, {"ART.ANS"}, "small"},
        {"a folder after a file",
         {FileEntry("ART.ANS", big), {.name = "ART.ANS/", .kind = EntryKind::Directory}, FileEntry("B.ANS", big)},
         ArchiveFormat::Tar, {"ART.ANS/", "B.ANS"}, ""},
        {"a link after a file", {FileEntry("ART.ANS", big), {.name = "ART.ANS", .kind = EntryKind::Symlink,
          .target = "/etc/passwd"}, FileEntry("B.ANS", big)},
         ArchiveFormat::Tar, {"B.ANS"}, "(missing)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = ReadBytes(ArchiveBytes(c.entries, c.format), limits);
        ASSERT_EQ(o.result, ArchiveResult::Read) << o.error;
        EXPECT_EQ(Names(o.read), c.pack);
        // For the folder case this is "", since the name is found but has no bytes; for the link
        // case it is "(missing)".
        EXPECT_EQ(BytesOf(o.read, "ART.ANS"), c.art);
    }
    // Only the copy kept counts: a third that would pass the limit beside it is refused.
    Outcome o = ReadBytes(ArchiveBytes({FileEntry("A", "a"), FileEntry("A", big), FileEntry("B", std::string(401, 'c'))},
                                       ArchiveFormat::Tar), limits);
    // The second A has 600 bytes and B has 401, which makes 1001, one past the limit. If the first
    // A's single byte were still the one counted, the sum would be 402 and the read would pass.
    EXPECT_EQ(o.result, ArchiveResult::Refused) << o.error;
}

// A hard link to a file stored before it (tar stores a second name of a file so) is that
// file's bytes under its own name; a link to anything else is left out and counted.
TEST(ArchivePack, AHardLinkToAFileStoredBeforeItIsThatFileAgain) {
    // The target is a path from the top of the archive, as tar writes it, not one relative to the
    // link's own folder. So the links below repeat ZENTO07/ in their targets.
    auto link = [](const char* name, const char* target) {
        return ArchiveEntry{.name = name, .kind = EntryKind::Hardlink, .target = target};
    };
    // These entries share the top folder ZENTO07, which the pack drops; the names expected below
    // are therefore bare. Targets must still be matched by the full names in the archive.
    const ArchiveEntry city = FileEntry("ZENTO07/CITY.ZEN", "city lights");
    const ArchiveEntry hard = link("ZENTO07/hard.zen", "ZENTO07/CITY.ZEN");
    struct Case {
        const char* name;
        std::vector<ArchiveEntry> entries;
        ArchiveFormat format;
        std::vector<std::string> pack;
        std::string hard;  // hard.zen's bytes
        // Rows that expect nothing to be left out can stop before these two and get zeros.
        size_t special = 0, programs = 0;
    };
    // A link works only when its target has already been kept, so order decides: the same two
    // entries the other way round give CITY.ZEN alone. A count of 2 means the target and the link
    // were both left out, as with the symbolic link and the device. A link to a program adds one
    // to each counter: the program under programs, the link under special. In the last case the
    // target is good, but the link's own name makes it a program.
    const Case cases[] = {
        {"a tar", {city, hard}, ArchiveFormat::Tar, {"CITY.ZEN", "hard.zen"}, "city lights"},
        {"a tar.gz", {city, hard}, ArchiveFormat::TarGz, {"CITY.ZEN", "hard.zen"}, "city lights"},
        {"a tar.xz", {city, hard}, ArchiveFormat::TarXz, {"CITY.ZEN", "hard.zen"}, "city lights"},
        {"its target written another way", {city, link("ZENTO07/hard.zen", "./ZENTO07//CITY.ZEN")},
         ArchiveFormat::Tar, {"CITY.ZEN", "hard.zen"}, "city lights"},
        {"a link to a link of the file", {city, hard, link("ZENTO07/third.zen", "ZENTO07/hard.zen")},
         ArchiveFormat::Tar, {"CITY.ZEN", "hard.zen", "third.zen"}, "city lights"},
        {"a link before its file", {hard, city}, ArchiveFormat::Tar, {"CITY.ZEN"}, "(missing)", 1},
        {"to a name not in the archive", {city, link("ZENTO07/hard.zen", "ZENTO07/GONE.ZEN")}, ArchiveFormat::Tar,
         {"CITY.ZEN"}, "(missing)", 1},
        {"to a symbolic link",
         {city, {.name = "ZENTO07/soft.zen", .kind = EntryKind::Symlink, .target = "CITY.ZEN"},
          link("ZENTO07/hard.zen", "ZENTO07/soft.zen")},
         ArchiveFormat::Tar, {"CITY.ZEN"}, "(missing)", 2},
        {"to a device", {city, {.name = "ZENTO07/tty", .kind = EntryKind::CharDevice}, link("ZENTO07/hard.zen", "ZENTO07/tty")},
         ArchiveFormat::Tar, {"CITY.ZEN"}, "(missing)", 2},
        {"to a program", {city, FileEntry("ZENTO07/RUN.EXE", "MZ"), link("ZENTO07/hard.zen", "ZENTO07/RUN.EXE")},
         ArchiveFormat::Tar, {"CITY.ZEN"}, "(missing)", 1, 1},
        {"to a folder", {city, {.name = "ZENTO07/SUB/", .kind = EntryKind::Directory}, link("ZENTO07/hard.zen", "ZENTO07/SUB")},
         ArchiveFormat::Tar, {"CITY.ZEN", "SUB/"}, "(missing)", 1},
        {"named as a program", {city, link("ZENTO07/hard.exe", "ZENTO07/CITY.ZEN")}, ArchiveFormat::Tar, {"CITY.ZEN"},
         "(missing)", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = ReadBytes(ArchiveBytes(c.entries, c.format));
        ASSERT_EQ(o.result, ArchiveResult::Read) << o.error;
        EXPECT_EQ(Names(o.read), c.pack);
        EXPECT_EQ(BytesOf(o.read, "CITY.ZEN"), "city lights");
        EXPECT_EQ(BytesOf(o.read, "hard.zen"), c.hard);
        EXPECT_EQ(o.read.skips.special, c.special);
        EXPECT_EQ(o.read.skips.programs, c.programs);
    }
    // The second name's bytes count against the limit as the first's do.
    const ArchiveLimits limits{.totalBytes = 1000};
    // 500 bytes under two names make exactly 1000, which is still within the limit.
    EXPECT_EQ(ReadBytes(ArchiveBytes({FileEntry("A", std::string(500, 'a')), link("B", "A")}, ArchiveFormat::Tar), limits)
                  .result,
              ArchiveResult::Read);
    // One byte more in the file counts twice: 501 and 501 make 1002, so the archive is refused
    // although the file itself is stored once.
    Outcome o = ReadBytes(ArchiveBytes({FileEntry("A", std::string(501, 'a')), link("B", "A")}, ArchiveFormat::Tar), limits);
    EXPECT_EQ(o.result, ArchiveResult::Refused);
    EXPECT_NE(o.error.find("more than 1000 bytes"), std::string::npos) << o.error;
}

// Passing a limit refuses the archive as a whole, unlike a single hostile entry, which is left out
// while the rest is kept.
TEST(ArchivePack, LimitsAgainstBombsRefuseTheWholeArchive) {
    const ArchiveLimits limits{.totalBytes = 1000, .entries = 4};
    struct Case {
        const char* name;
        std::vector<ArchiveEntry> entries;
        ArchiveFormat format;
        const char* says;  // nullptr: read
    };
    // Both limits are inclusive: 4 entries and 600 + 400 bytes are read, a fifth entry or a 401st
    // byte in B is not. Entries are counted whatever becomes of them, so a folder and a link use
    // up places as files do. The size written in a header is enough to refuse a file that claims
    // 1001 bytes, and an encrypted file of 1001 bytes passes the limit even though it would not
    // come into the pack.
    const Case cases[] = {
        {"entries up to the limit", test_support::ManyEntries(4), ArchiveFormat::Zip, nullptr},
        {"one entry past it", test_support::ManyEntries(5), ArchiveFormat::Zip, "more than 4 entries"},
        {"folders and links count", {FileEntry("A", ""), {.name = "B/", .kind = EntryKind::Directory},
          {.name = "C", .kind = EntryKind::Symlink, .target = "A"}, FileEntry("D/../E", ""), FileEntry("F", "")},
         ArchiveFormat::Tar, "more than 4 entries"},
        {"bytes up to the limit", {FileEntry("A", std::string(600, 'a')), FileEntry("B", std::string(400, 'b'))},
         ArchiveFormat::Zip, nullptr},
        {"a byte past it", {FileEntry("A", std::string(600, 'a')), FileEntry("B", std::string(401, 'b'))},
         ArchiveFormat::Zip, "more than 1000 bytes"},
        {"a file that says it is larger", {test_support::ClaimingEntry("A", 1001)}, ArchiveFormat::Tar,
         "more than 1000 bytes"},
        {"what is left out counts too", {{.name = "X.ANS", .bytes = std::string(1001, 'x'), .password = "pw"},
          FileEntry("A", "a")}, ArchiveFormat::Zip, "more than 1000 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = ReadBytes(ArchiveBytes(c.entries, c.format), limits);
        // A case without a message expects success, and the checks of a refusal below do not apply
        // to it.
        if (!c.says) {
            EXPECT_EQ(o.result, ArchiveResult::Read) << o.error;
            continue;
        }
        EXPECT_EQ(o.result, ArchiveResult::Refused);
        EXPECT_NE(o.error.find(c.says), std::string::npos) << o.error;
        // A refusal hands over no pack at all, not one holding the files read before the limit was
        // passed.
        EXPECT_FALSE(o.read.pack);
    }
}

// What a read says: "read N" with the bytes of the pack, or the line of the refusal.
std::string Said(const std::string& bytes, const ArchiveLimits& limits) {
    // Either answer becomes one string, because SaidWithin has to send it from its child through a
    // pipe.
    Outcome o = ReadBytes(bytes, limits);
    if (o.result != ArchiveResult::Read) return o.error;
    uint64_t total = 0;
    for (const auto& f : o.read.pack->files) total += f.bytes.size();
    return "read " + std::to_string(total);
}

// What a read says in a child whose address space may grow by `headroomBytes` only.
std::string SaidWithin(const std::string& bytes, const ArchiveLimits& limits, uint64_t headroomBytes) {
    // The child answers through this pipe: out[1] is the end it writes to, out[0] the end the
    // parent reads.
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    // The read runs in a child because the cap lowers the hard limit as well, which an ordinary
    // process cannot raise again; set here, it would bind the tests that follow.
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        uint64_t pages = 0;
        // The first number in statm is the size of the whole address space, counted in pages.
        std::ifstream("/proc/self/statm") >> pages;
        rlimit cap{};
        // RLIMIT_AS caps the total, not the growth, so what the child already has from its parent,
        // the archive's bytes among it, is added to the headroom.
        cap.rlim_cur = cap.rlim_max = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) + headroomBytes;
        std::string said = setrlimit(RLIMIT_AS, &cap) == 0 ? Said(bytes, limits) : "no limit on the address space";
        ssize_t written = write(out[1], said.data(), said.size());
        // _exit leaves without running exit handlers or flushing the output buffers copied from
        // the parent, which could otherwise print the parent's pending output a second time.
        _exit(written == static_cast<ssize_t>(said.size()) ? 0 : 1);
    }
    // The parent must close its own copy of the writing end: while one is open, read waits for
    // more instead of reporting the end, and the loop below would not finish.
    close(out[1]);
    std::string said;
    char buffer[256];
    // A child that dies for want of memory before it writes leaves the string empty, and the
    // caller's search for the expected words then fails.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    // Waiting collects the ended child, so that it does not stay behind as a zombie.
    waitpid(pid, &status, 0);
    return said;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
// This needs a branch of its own behind the defined() test, since a compiler that does not know
// __has_feature could not parse the call.
constexpr bool kSanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// A file is read into a block of its own size, not grown by doubling and copied: the pack
// opens in little more memory than it keeps, and one that holds more than it says is refused
// for the limit, not for want of memory.
TEST(ArchivePack, AFileTakesLittleMoreMemoryThanItsBytes) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers reserve far more address space than the test allows";
    constexpr uint64_t kMiB = 1 << 20;
    // 64 MiB are 67108864 bytes, the figure the first case expects to hear back.
    const std::string zeros(64 * kMiB, '\0');
    struct Case {
        const char* name;
        ArchiveEntry entry;
        ArchiveLimits limits;
        const char* says;
    };
    // The first file states its true size and must be read whole. The second claims 5 bytes and
    // holds 64 MiB, so the claim cannot be used to size the block for good, and the answer must
    // still be the limit of 40 MiB, not a failed allocation.
    const Case cases[] = {
        {"one that says its size", FileEntry("ZERO.BIN", zeros), {}, "read 67108864"},
        {"one that says 5 bytes", {.name = "ZERO.BIN", .bytes = zeros, .claimedSize = 5}, {.totalBytes = 40 * kMiB},
         "more than 40 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The most the read may have to keep: the whole file, or the limit when that is smaller.
        // Here that is 64 MiB for the first case and 40 MiB for the second.
        uint64_t kept = std::min<uint64_t>(c.entry.bytes.size(), c.limits.totalBytes);
        // A quarter more and 16 MiB on top gives 64 + 16 + 16 = 96 MiB for the first case and 40 +
        // 10 + 16 = 66 MiB for the second. A block doubled from 32 to 64 MiB would hold 96 MiB
        // while it is copied and leave nothing for the rest of the work.
        std::string said = SaidWithin(ArchiveBytes({c.entry}), c.limits, kept + kept / 4 + 16 * kMiB);
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
}

// Past the limit the read stops: the archive is read little further than the limit.
TEST(ArchivePack, AFileThatHoldsMoreThanItSaysStopsAtTheLimit) {
    constexpr uint64_t kMiB = 1 << 20;
    // A fixed seed gives the same noise on each run, so the offsets checked at the end do not
    // vary.
    std::mt19937 random(3);
    // Random bytes do not get smaller when packed, so the distance read in the archive follows the
    // number of bytes unpacked. With zeros the whole file could be read before the limit was
    // reached.
    std::string noise(24 * kMiB, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    ScratchDirectory dir;
    const std::string path = dir.Path() + "/NOISE.ZIP";
    test_support::WriteArchiveFile(path, {{.name = "NOISE.BIN", .bytes = noise, .claimedSize = 5}});
    // This test goes through the descriptor, not through bytes in memory, because the descriptor's
    // offset afterwards tells how much was read.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ArchivePack read;
    std::string error;
    EXPECT_EQ(pc::machine::ReadArchive(fd, {.totalBytes = 4 * kMiB}, read, error), ArchiveResult::Refused);
    EXPECT_NE(error.find("more than 4 MiB"), std::string::npos) << error;
    // The offset has to be taken before the close, and it is still there to take because
    // ReadArchive leaves the descriptor open.
    off_t at = lseek(fd, 0, SEEK_CUR);
    close(fd);
    // More than 4 MiB must have been read to unpack more than 4 MiB of noise. Staying under 5 MiB,
    // of about 24 in the archive, shows that the rest was not read through just to be thrown away.
    EXPECT_GT(at, static_cast<off_t>(4 * kMiB));
    EXPECT_LT(at, static_cast<off_t>(5 * kMiB));
}

// Two kinds of failure are kept apart: NotAnArchive for bytes of no known format, an empty input
// included, and Refused for an archive that is known as one but cannot be used.
TEST(ArchivePack, ForeignBrokenAndEncryptedBytesGiveOneLine) {
    struct Case {
        const char* name;
        std::string bytes;
        ArchiveResult result;
        const char* says;
    };
    std::string zip = ArchiveBytes(kSmallPack);
    std::string broken = zip;
    // The search stops at the name in front of the file's data, since a ZIP's directory, which
    // repeats the names, comes at the end. An exclusive or with a value other than zero is sure to
    // change the byte.
    broken[broken.find("ART.ANS") + 40] ^= 0x55;  // inside the first file's data: its checksum fails
    const Case cases[] = {
        {"text", "Just some words.\r\n", ArchiveResult::NotAnArchive, "neither a directory nor an archive"},
        {"nothing at all", "", ArchiveResult::NotAnArchive, "neither a directory nor an archive"},
        {"a picture", "GIF89a\x01\x00\x01\x00\x00\x00\x00;", ArchiveResult::NotAnArchive, "neither"},
        {"a zip of changed bytes", broken, ArchiveResult::Refused, "broken or cut short"},
        {"every file encrypted",
         ArchiveBytes({{.name = "A.ANS", .bytes = "a", .password = "pw"}, {.name = "B.ANS", .bytes = "b", .password = "pw"}}),
         ArchiveResult::Refused, "encrypted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = ReadBytes(c.bytes);
        EXPECT_EQ(o.result, c.result) << o.error;
        EXPECT_NE(o.error.find(c.says), std::string::npos) << o.error;
        // The message must hold no line break, not even at its end.
        EXPECT_EQ(o.error.find('\n'), std::string::npos);
    }
}

// Cut anywhere, an archive is refused, or read whole when all its files were before the cut:
// never a file cut short.
TEST(ArchivePack, ACutArchiveNeverGivesAShortFile) {
    for (ArchiveFormat format : {ArchiveFormat::Zip, ArchiveFormat::TarGz, ArchiveFormat::SevenZip}) {
        std::string whole = ArchiveBytes(kSmallPack, format);
        // The step grows with the size: each length up to 64 is tried, where headers begin, and
        // after that about one in every 64th part, such as 6400 and then 6501. The uncut length is
        // not among them.
        for (size_t size = 0; size < whole.size(); size += 1 + size / 64) {
            SCOPED_TRACE(std::string(archive_maker::FormatName(format)) + " cut at " + std::to_string(size));
            Outcome o = ReadBytes(whole.substr(0, size));
            // Both kinds of failure will do here, as a very short piece may not be known as an
            // archive any more, but there must be a message.
            if (o.result != ArchiveResult::Read) {
                EXPECT_FALSE(o.error.empty());
                continue;
            }
            for (const auto& file : o.read.pack->files) {
                if (file.directory) continue;
                // A file that came through is looked up in the source by name and must have its
                // full bytes; one byte less is a failure.
                for (const ArchiveEntry& e : kSmallPack) {
                    if (e.name == file.hostName) {
                        EXPECT_EQ(file.bytes.view(), e.bytes) << file.hostName;
                    }
                }
            }
        }
    }
}

// The pack as the programs meet it: the DOS file services over its names, read-only.
class PackInMemory : public MachineTest {
protected:
    // Runs before each test: host files that would give away a leak are laid out first, then the
    // machine is set up with the small pack in place of the current directory.
    void SetUp() override {
        // The host's current directory has files of its own, which the pack hides.
        test_support::WriteFile(host.Path() + "/HOST.ANS", "host");
        // The host's ART.ANS shares its name with the pack's but is a script that makes a file
        // RAN. Should the host's file be opened or run instead of the pack's, its text or that
        // file gives it away.
        test_support::WriteFile(host.Path() + "/ART.ANS", "#!/bin/sh\ntouch RAN\n");
        // With the right to run it set, a failing Exec cannot be put down to the file's mode.
        chmod((host.Path() + "/ART.ANS").c_str(), 0755);
        Outcome o = ReadBytes(ArchiveBytes(kSmallPack));
        ASSERT_EQ(o.result, ArchiveResult::Read) << o.error;
        Reset({.pack = o.read.pack});
        // Scratch files are made under this variable's directory, so it points to one that belongs
        // to the test and not to the user's own.
        setenv("XDG_RUNTIME_DIR", privatePlace.Path().c_str(), 1);
    }
    // The environment belongs to the whole process, so the variable is taken out before another
    // test can meet it.
    void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }

    // Walks the DOS search to its end and marks each name ro or rw. FindFirst and FindNext return
    // 0 for a match and something else when there are no more; rec carries the search from one
    // call to the next, so the same one must be passed on.
    std::vector<std::string> Listing() {
        std::vector<std::string> names;
        pc::SearchRec rec;
        for (int r = pc::FindFirst("*.*", pc::attr::kAnyFile, rec); r == 0; r = pc::FindNext(rec))
            names.push_back(rec.name + (rec.attributes & pc::attr::kReadOnly ? " ro" : " rw"));
        return names;
    }

    ScratchDirectory host{true}, privatePlace;
};

TEST_F(PackInMemory, ItsNamesAndBytesStandInForTheCurrentDirectory) {
    // The entries are read-only and shown by DOS names. "long name.zen" loses its blank, is cut to
    // six letters and gets a number: LONGNA~1.ZEN. HOST.ANS does not appear.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"ART.ANS ro", "EMPTY.TXT ro", "GIFS ro", "LONGNA~1.ZEN ro"}));
    pc::TextFile text;
    // Small letters open the same file, as DOS names do not tell them from capitals.
    ASSERT_EQ(pc::TryReset(text, "art.ans"), 0);
    EXPECT_EQ(pc::ReadLine(text), "\x1b[1;33mart");
    pc::BlockFile block;
    ASSERT_EQ(pc::TryReset(block, "LONGNA~1.ZEN"), 0);
    // The buffer is larger than the file on purpose: asking for 80000 bytes of 70000 is no error,
    // and the true count comes back in actual.
    std::vector<uint8_t> buffer(80000);
    size_t actual = 0;
    EXPECT_EQ(pc::TryBlockRead(block, buffer.data(), buffer.size(), actual), 0);
    EXPECT_EQ(actual, 70000u);
    // The file exists in the host's directory, yet it is not found: the pack replaces that
    // directory and is not laid over it. A folder of the pack is known but cannot be opened, hence
    // the other code below.
    EXPECT_EQ(pc::TryReset(block, "HOST.ANS"), pc::dos_error::kFileNotFound);
    EXPECT_EQ(pc::TryReset(block, "GIFS"), pc::dos_error::kAccessDenied);
}

// All that a program learns of a block file by its size, seeks and reads.
std::vector<std::string> BlockFileTrace(std::string_view name) {
    std::vector<std::string> trace;
    pc::BlockFile f;
    trace.push_back("open " + std::to_string(pc::TryReset(f, name)));
    uint64_t size = 0;
    int sized = pc::TryFileSize(f, size);
    trace.push_back("size " + std::to_string(sized) + " " + std::to_string(size));
    // For the 12 bytes of ART.ANS these places are inside (9 leaves the 3 bytes "t\r\n"), at the
    // start, exactly at the end, past it, and at a number too large for a signed file offset.
    for (uint64_t at : {uint64_t{9}, uint64_t{0}, uint64_t{12}, uint64_t{1000}, uint64_t{UINT64_MAX}}) {
        char buffer[8] = {};
        size_t got = 0;
        int seek = pc::TrySeek(f, at);
        // The read is made whatever the seek returned, so the trace also records where a failed
        // seek leaves the file.
        int read = pc::TryBlockRead(f, reinterpret_cast<uint8_t*>(buffer), sizeof buffer, got);
        trace.push_back("seek " + std::to_string(seek) + " read " + std::to_string(read) + " " + std::string(buffer, got));
    }
    trace.push_back("close " + std::to_string(pc::TryClose(f)));
    return trace;
}

// A file of the pack tells its size, seeks (past its end too, where it reads nothing) and
// reads as the same file of the host does.
TEST_F(PackInMemory, ABlockFileAnswersAsTheSameFileOfTheHost) {
    // Both traces must be taken while the pack is still in place; the Reset below turns the same
    // calls to the host's files.
    std::vector<std::string> art = BlockFileTrace("ART.ANS"), empty = BlockFileTrace("EMPTY.TXT");
    // Entry 0 is the open, 1 the size and 2 the first seek. These two are checked by value, so
    // that two traces made only of errors could not pass as equal.
    EXPECT_EQ(art[1], "size 0 12");
    EXPECT_EQ(art[2], "seek 0 read 0 t\r\n");
    // The copies get names of their own, since the host's ART.ANS is the script from SetUp and
    // holds other bytes.
    test_support::WriteFile(host.Path() + "/A.ANS", "\x1b[1;33mart\r\n");
    test_support::WriteFile(host.Path() + "/E.TXT", "");
    Reset({});
    EXPECT_EQ(art, BlockFileTrace("A.ANS"));
    EXPECT_EQ(empty, BlockFileTrace("E.TXT"));
}

// Writing and deleting are denied, whether the name is new or the pack's own, while running a
// program says that there is no such file. Scratch files still work, because they are kept outside
// the pack.
TEST_F(PackInMemory, NothingIsWrittenDeletedOrRunThere) {
    pc::TextFile f;
    EXPECT_EQ(pc::TryRewrite(f, "NEW.TXT"), pc::dos_error::kAccessDenied);
    EXPECT_EQ(pc::TryRewriteWhole(f, "ART.ANS"), pc::dos_error::kAccessDenied);
    EXPECT_EQ(pc::TryErase("ART.ANS"), pc::dos_error::kAccessDenied);
    EXPECT_EQ(pc::Exec("ART.ANS", "x"), pc::dos_error::kFileNotFound) << "the host's program of the name ran";
    // A scratch file goes to the private place, and the pack's names stay as they were.
    ASSERT_EQ(pc::TryRewriteScratch(f, "ZENTO.TMP"), 0);
    pc::WriteLine(f, "listed");
    pc::Close(f);
    // The event log says where the file was made; a name alone would not tell the private place
    // from the current directory.
    EXPECT_EQ(EventsOf("file").back(), "create private ZENTO.TMP");
    // The scratch file is opened by its plain name, though it is in neither the pack nor the
    // current directory.
    ASSERT_EQ(pc::TryReset(f, "ZENTO.TMP"), 0);
    EXPECT_EQ(pc::ReadLine(f), "listed");
    pc::Close(f);
    EXPECT_EQ(pc::TryErase("ZENTO.TMP"), 0);
    // With the scratch file erased, the four names of the pack's top level are left.
    EXPECT_EQ(Listing().size(), 4u);
    EXPECT_EQ(test_support::Slurp(host.Path() + "/ART.ANS"), "#!/bin/sh\ntouch RAN\n");
    // The script would have made RAN in the current directory, so its absence shows that it did
    // not run.
    EXPECT_FALSE(test_support::Exists(host.Path() + "/RAN"));
    EXPECT_FALSE(test_support::Exists(host.Path() + "/NEW.TXT"));
    EXPECT_FALSE(test_support::Exists(host.Path() + "/ZENTO.TMP"));
}

}  // namespace

// Names outside ASCII, in every charset archives hold them in, read in the C locale the tests
// run in: each comes in under its own name in UTF-8, and the DOS services show it by its DOS
// name in code page 437 (\x8E is Ä) or, when that cannot be, by an alias.
class PackNames : public MachineTest {};

TEST_F(PackNames, NamesOutsideAsciiComeInUnderTheirDosNames) {
    struct Case {
        const char* name;
        ArchiveFormat format;
        std::vector<std::string> names;    // as the archive is given them, in UTF-8 (LHA: bytes)
        std::vector<std::string> hosts;    // in the pack
        std::vector<std::string> listing;  // through the directory search
    };
    // The literals are split after an escape because a hex escape takes in as many hex digits as
    // follow: in "\x8ECID" the C would become part of the number. The ä of "äcid2.ans" shows as
    // the capital \x8E, while ï stays \x8B, as code page 437 has no capital for it. 日本 has no
    // place in that page, so its alias is built on an underscore.
    const Case cases[] = {
        {"a ZIP with the UTF-8 flag", ArchiveFormat::Zip, {"Äcid.ans", "Ünïcode art.ans"},
         {"Äcid.ans", "Ünïcode art.ans"}, {"\x8E" "CID.ANS", "\x9A" "N\x8B" "COD~1.ANS"}},
        {"a 7z", ArchiveFormat::SevenZip, {"日本.ans", "Äcid.ans"}, {"Äcid.ans", "日本.ans"},
         {"_~1.ANS", "\x8E" "CID.ANS"}},
        {"a tar", ArchiveFormat::Tar, {"Äcid.ans"}, {"Äcid.ans"}, {"\x8E" "CID.ANS"}},
        {"a ZIP in code page 437", ArchiveFormat::ZipCp437, {"ÄCID.ANS", "äcid2.ans"}, {"ÄCID.ANS", "äcid2.ans"},
         {"\x8E" "CID.ANS", "\x8E" "CID2.ANS"}},
        {"a ZIP of UTF-8 names without the flag, as zip on Linux makes it", ArchiveFormat::ZipUnix,
         {"Äcid art.zen", "äcid.ans", "plain.ans"}, {"plain.ans", "Äcid art.zen", "äcid.ans"},
         {"PLAIN.ANS", "\x8E" "CID.ANS", "\x8E" "CIDAR~1.ZEN"}},
        {"an LHA file in DOS bytes", ArchiveFormat::Lha, {"\x8E" "CID.ANS"}, {"ÄCID.ANS"}, {"\x8E" "CID.ANS"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ArchiveEntry> entries;
        for (const std::string& name : c.names) entries.push_back(FileEntry(name, "bytes of " + name));
        Outcome o = ReadBytes(ArchiveBytes(entries, c.format));
        ASSERT_EQ(o.result, ArchiveResult::Read) << o.error;
        // Neither counter may rise: a name that could not be converted would be under the first,
        // one taken for a path leading outside under the second.
        EXPECT_EQ(o.read.skips.unreadable + o.read.skips.outside, 0u);
        std::vector<std::string> hosts;
        for (const auto& f : o.read.pack->files) hosts.push_back(f.hostName);
        // The pack is in order of the UTF-8 bytes, so "plain.ans" comes before the names that
        // start with Ä or ä, whose first byte is above ASCII.
        EXPECT_EQ(hosts, c.hosts);
        Reset({.pack = o.read.pack});
        std::vector<std::string> listing;
        pc::SearchRec rec;
        for (int r = pc::FindFirst("*.*", pc::attr::kAnyFile, rec); r == 0; r = pc::FindNext(rec)) {
            listing.push_back(rec.name);
            pc::TextFile text;
            // Being listed is not enough: the DOS name or alias the search gives must open the
            // file again.
            EXPECT_EQ(pc::TryReset(text, rec.name), 0) << rec.name;
            // Nine characters are the length of "bytes of ", the start that the files here share.
            EXPECT_EQ(pc::ReadLine(text).substr(0, 9), "bytes of ") << rec.name;
            pc::Close(text);
        }
        // The listing follows the DOS names, not the pack's order: "\x8E" "CID.ANS" comes before
        // "\x8E" "CIDAR~1.ZEN" because a dot sorts before a letter, although their host names
        // stand the other way round.
        EXPECT_EQ(listing, c.listing);
    }
}

// A ZIP whose UTF-8 flag stands over bytes that are no UTF-8: the name cannot be read, and is
// counted as such, not as one that leads outside.
TEST_F(PackNames, ANameThatCannotBeReadIsCounted) {
    std::string zip = ArchiveBytes({FileEntry("ART.ANS", "art"), FileEntry("Äcid.ans", "x")});
    // A ZIP holds each name twice, in front of the data and in the directory at the end, so the
    // loop changes every copy. Ä is two bytes in UTF-8 and two bytes replace it, which keeps the
    // stored lengths and offsets right; 0xFF does not occur in UTF-8 at all.
    for (size_t at = zip.find("Äcid"); at != std::string::npos; at = zip.find("Äcid", at)) zip.replace(at, 2, "\xFF\xFE");
    Outcome o = ReadBytes(zip);
    ASSERT_EQ(o.result, ArchiveResult::Read) << o.error;
    EXPECT_EQ(Names(o.read), std::vector<std::string>{"ART.ANS"});
    EXPECT_EQ(o.read.skips.unreadable, 1u);
}

// DOS drops the dots and blanks that end a name: "pic.zen." shows as PIC.ZEN, or under an alias
// of extension ZEN when another name holds PIC.ZEN, and "art.exe." is a program, left out.
TEST_F(PackNames, DotsAndBlanksThatEndANameAreDropped) {
    struct Case {
        const char* name;
        std::vector<std::string> names;
        std::vector<std::string> zen;  // listed under *.ZEN: the DOS name and the name it opens
        size_t programs;
    };
    // In the first case "art.exe." and "T.EXE." are the two programs, in the second "run.bat " is
    // the one. In the third both names would show as PIC.ZEN; the file that is called so keeps it,
    // and the other becomes PIC~1.ZEN, which *.ZEN still finds.
    const Case cases[] = {
        {"dots at the end", {"pic.zen.", "two.zen..", "art.exe.", "T.EXE.", "ok.zen"},
         {"OK.ZEN ok.zen", "PIC.ZEN pic.zen.", "TWO.ZEN two.zen.."}, 2},
        {"blanks at the end", {"blank.zen ", "both.zen. .", "run.bat "}, {"BLANK.ZEN blank.zen ", "BOTH.ZEN both.zen. ."}, 1},
        {"another name holds it", {"PIC.ZEN", "pic.zen."}, {"PIC.ZEN PIC.ZEN", "PIC~1.ZEN pic.zen."}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ArchiveEntry> entries;
        // Each file holds its own name as its text, so reading it tells which file a DOS name has
        // opened.
        for (const std::string& name : c.names) entries.push_back(FileEntry(name, name));
        Outcome o = ReadBytes(ArchiveBytes(entries));
        ASSERT_EQ(o.result, ArchiveResult::Read) << o.error;
        EXPECT_EQ(o.read.skips.programs, c.programs);
        Reset({.pack = o.read.pack});
        std::vector<std::string> zen;
        pc::SearchRec rec;
        for (int r = pc::FindFirst("*.ZEN", pc::attr::kAnyFile, rec); r == 0; r = pc::FindNext(rec)) {
            pc::TextFile text;
            EXPECT_EQ(pc::TryReset(text, rec.name), 0) << rec.name;
            zen.push_back(rec.name + " " + pc::ReadLine(text));
            pc::Close(text);
        }
        EXPECT_EQ(zen, c.zen);
        // A result other than 0 means no match, so no program is listed; if one were, the message
        // would give its name.
        EXPECT_NE(pc::FindFirst("*.EXE", pc::attr::kAnyFile, rec), 0) << rec.name;
    }
}
