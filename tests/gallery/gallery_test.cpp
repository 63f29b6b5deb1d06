// morvanti --gallery as a whole process: the errors through the real binary with nothing
// written, the same site from one worker and from many, an end signal in the middle that leaves
// nothing behind, a tune that cannot be played; and the names and texts as the pages show them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/frontends/gallery/site_pages.h"
#include "tests/support/files.h"
#include "tests/support/mods.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using test_support::ShellQuoted;
using test_support::Slurp;
using test_support::WriteFile;

// Runs the gallery program as a separate process on small packs built in scratch directories, then
// judges it by exit status, error text and the files it leaves. Most tests go through Gallery,
// which waits for the run to end, and compare directory trees as text from TreeOf. The two signal
// tests use StartBigGallery instead, which returns while the work is still going on, so the test
// must signal the process and then reap it. The last test starts no process and calls the page
// text functions directly.
struct Outcome {
    int status = -1;
    std::string err;
};

// The viewer with these arguments, run from `directory`.
Outcome Gallery(const std::string& arguments, const std::string& errFile, const std::string& directory) {
    // The cd comes first, so relative names in the arguments, and a relative errFile too, resolve
    // inside the directory. The exec puts the program in the shell's place, so the status is its
    // own. The arguments go in unquoted to be split into words, so a path among them must already
    // be quoted.
    std::string command = "cd " + ShellQuoted(directory) + " && exec " + ShellQuoted(MORVANTI_PATH) + " " + arguments +
                          " 2>" + ShellQuoted(errFile) + " </dev/null";
    int status = std::system(command.c_str());
    // A death by signal becomes 128 plus its number, as shells report it: SIGTERM, 15, gives 143,
    // which no expected status of 0, 1 or 2 can match.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), Slurp(errFile)};
}

// Every file under a directory with its bytes' hash, to compare two sites whole.
std::string TreeOf(const fs::path& top) {
    std::vector<std::string> lines;
    for (const auto& e : fs::recursive_directory_iterator(top)) {
        std::string line = fs::relative(e.path(), top).string();
        // Only regular files are read; a directory or a pipe counts by name alone, as opening a
        // pipe with no writer would block. The hashes are comparable only within one run of the
        // test program.
        if (e.is_regular_file()) line += " " + std::to_string(std::hash<std::string>{}(Slurp(e.path())));
        lines.push_back(line);
    }
    // Directory iteration has no fixed order, so without the sort two equal trees could give
    // different text.
    std::sort(lines.begin(), lines.end());
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

// Numbered rows, each in a bright colour that cycles: row 1 gets 1;32, row 6 gets 1;37, row 7 gets
// 1;31. Different row counts give different bytes.
std::string Art(int rows) {
    std::string art;
    for (int n = 1; n <= rows; ++n) art += "\x1b[1;3" + std::to_string(n % 7 + 1) + "mrow " + std::to_string(n) + "\r\n";
    return art;
}

class GalleryRun : public ::testing::Test {
protected:
    ScratchDirectory scratch;
    std::string At(const std::string& name) const { return scratch.Path() + "/" + name; }
    // The error file lies in the fixture's directory, apart from the tree that the error cases
    // compare, so writing it does not count as a change.
    std::string Err() const { return At("err.txt"); }
};

TEST_F(GalleryRun, EachErrorIsOneLineAndWritesNothing) {
    struct Case {
        const char* name;
        std::function<void(const std::string& top)> setUp;
        std::string arguments;  // PACK stands for a small pack, top/ for the scratch directory
        int status;
        std::string message;
    };
    const std::string kKeep = "the user's own\n";
    const Case cases[] = {
        {"OUTDIR not empty", [&](const std::string& top) { fs::create_directory(top + "/out"); WriteFile(top + "/out/keep.txt", kKeep); },
         "--gallery PACK top/out", 1, "'top/out' is not empty: the gallery goes into a new or empty directory"},
        {"OUTDIR a file", [&](const std::string& top) { WriteFile(top + "/out", kKeep); }, "--gallery PACK top/out", 1,
         "'top/out' is not a directory"},
        {"OUTDIR a link to an empty directory",
         [](const std::string& top) {
             // The link's target is relative to the link's own directory, so it does lead to an
             // empty directory: the refusal is for being a link, not for the contents.
             fs::create_directory(top + "/empty");
             fs::create_directory_symlink("empty", top + "/out");
         },
         "--gallery PACK top/out", 1, "'top/out' is a link"},
        {"OUTDIR in a missing directory", [](const std::string&) {}, "--gallery PACK top/none/out", 1,
         "cannot make the gallery in 'top/none/out': No such file or directory"},
        {"PACK missing", [](const std::string&) {}, "--gallery top/none top/out", 2,
         "no such directory or archive: 'top/none'"},
        {"PACK neither a directory nor an archive", [&](const std::string& top) { WriteFile(top + "/pack.txt", kKeep); },
         "--gallery top/pack.txt top/out", 1, "it is neither a directory nor an archive"},
        {"PACK a pipe", [](const std::string& top) { mkfifo((top + "/fifo").c_str(), 0600); },
         "--gallery top/fifo top/out", 1, "it is neither a directory nor an archive"},
        {"no OUTDIR", [](const std::string&) {}, "--gallery PACK", 2, "usage: morvanti --gallery [--jobs=N] PACK OUTDIR"},
        {"with --png", [](const std::string&) {}, "--gallery --png PACK top/out", 2, "--gallery goes alone"},
        {"no workers", [](const std::string&) {}, "--gallery --jobs=0 PACK top/out", 2, "--jobs= takes a number"},
        {"workers without a gallery", [](const std::string&) {}, "--jobs=2 PACK", 2, "--jobs=N goes with --gallery"},
    };
    const std::string pack = At("pack");
    fs::create_directory(pack);
    WriteFile(pack + "/ART.ANS", Art(3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory for each case, since several set-ups create the same top/out.
        ScratchDirectory work;
        const std::string top = work.Path() + "/top";
        fs::create_directory(top);
        c.setUp(top);
        // Taken after the set-up and from above top, so the user's own files must survive and a
        // leftover beside top would show as well.
        const std::string before = TreeOf(work.Path());
        std::string arguments = c.arguments;
        // Runs until no PACK is left, so the path put in must not contain that word itself; the
        // directory's lower-case name keeps to this.
        for (size_t at; (at = arguments.find("PACK")) != std::string::npos;) arguments.replace(at, 4, ShellQuoted(pack));
        Outcome run = Gallery(arguments, Err(), work.Path());
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(TreeOf(work.Path()), before);
    }
}

TEST_F(GalleryRun, OneWorkerAndManyMakeTheSameSite) {
    const std::string pack = At("pack");
    fs::create_directory(pack);
    // Pieces of 30 to 69 rows, all different, so a page that got another piece's content would
    // change the tree.
    for (int i = 0; i < 40; ++i) WriteFile(pack + "/P" + std::to_string(i) + ".ANS", Art(30 + i));
    WriteFile(pack + "/ZENTO1.MOD", test_support::SquareMod());
    for (int jobs : {1, 7}) {
        Outcome run = Gallery("--gallery --jobs=" + std::to_string(jobs) + " pack site" + std::to_string(jobs), Err(),
                              scratch.Path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");  // not a terminal: no progress
    }
    // Paths are taken relative to each site, so the differing directory names do not matter; file
    // names and bytes must all agree.
    EXPECT_EQ(TreeOf(At("site1")), TreeOf(At("site7")));
    EXPECT_NE(Slurp(At("site1/index.html")).find("music/zento1.ogg"), std::string::npos);
}

// A gallery of 400 pieces on two workers, started in its own process group, with SIGHUP
// ignored when asked (as nohup starts it); gives its pid once the first pages stand in the
// hidden site beside OUTDIR.
pid_t StartBigGallery(const std::string& dir, bool hangupIgnored) {
    const std::string pack = dir + "/pack";
    fs::create_directory(pack);
    for (int i = 0; i < 400; ++i) WriteFile(pack + "/P" + std::to_string(i) + ".ANS", Art(300));
    pid_t pid = fork();
    if (pid == 0) {
        // The group's id becomes the child's pid, so killpg on it reaches the gallery and its
        // workers but not the test itself.
        setpgid(0, 0);
        // An ignored signal stays ignored across exec, whereas a handler would be reset.
        if (hangupIgnored) signal(SIGHUP, SIG_IGN);
        if (chdir(dir.c_str()) != 0) _exit(126);
        execl(MORVANTI_PATH, MORVANTI_PATH, "--gallery", "--jobs=2", "pack", "site", static_cast<char*>(nullptr));
        _exit(127);
    }
    bool begun = false;
    // Waits up to about ten seconds, 2000 times 5 ms. Two pages out of 400 show that work has
    // begun with plenty still to do.
    for (int i = 0; i < 2000 && !begun; ++i) {
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().starts_with(".site.gallery-") && fs::exists(e.path() / "piece-0002.html"))
                begun = true;
        if (!begun) usleep(5000);
    }
    // Not fatal, so the pid is still returned and the caller can signal and reap the child.
    EXPECT_TRUE(begun);
    return pid;
}

TEST_F(GalleryRun, AnEndSignalInTheMiddleLeavesNothing) {
    const std::string before = TreeOf(scratch.Path());
    pid_t pid = StartBigGallery(scratch.Path(), false);
    // Only the gallery process gets the signal, not its group, so ending the workers and removing
    // the hidden site is left to it.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // The process must die of SIGTERM itself; an ordinary exit with some status would not pass.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    // The pack made for the run is all that stands.
    fs::remove_all(At("pack"));
    EXPECT_EQ(TreeOf(scratch.Path()), before);
}

TEST_F(GalleryRun, AHangupItWasStartedToIgnoreReachesNoWorker) {
    pid_t pid = StartBigGallery(scratch.Path(), true);
    killpg(pid, SIGHUP);  // the gallery and its workers alike
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The last of the 400 pieces under the final name: the run went to its end.
    EXPECT_TRUE(fs::exists(At("site/piece-0400.html")));
}

TEST_F(GalleryRun, ALinkInThePackIsLeftOutWithALineAndItsTargetIsNotPublished) {
    const std::string pack = At("pack");
    fs::create_directory(pack);
    WriteFile(pack + "/REAL.ZEN", Art(3));
    WriteFile(At("secret.txt"), "the user's own secret\r\n");
    fs::create_symlink(At("secret.txt"), pack + "/SECRET.ZEN");
    fs::create_symlink(pack + "/REAL.ZEN", pack + "/TWIN.ZEN");  // a link within the pack too
    Outcome run = Gallery("--gallery pack site", Err(), scratch.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "morvanti: SECRET.ZEN is left out of the gallery: it is a link, whose target may lie outside the pack\n"
              "morvanti: TWIN.ZEN is left out of the gallery: it is a link, whose target may lie outside the pack\n");
    EXPECT_TRUE(fs::exists(At("site/piece-0001.html")));
    // Only REAL.ZEN became a piece; a link that was followed would have made a second page.
    EXPECT_FALSE(fs::exists(At("site/piece-0002.html")));
    for (const auto& e : fs::recursive_directory_iterator(At("site"))) {
        if (!e.is_regular_file()) continue;
        // The search is case-sensitive: it finds the target's text or file name, but not the
        // link's name, SECRET.ZEN.
        EXPECT_EQ(Slurp(e.path()).find("secret"), std::string::npos) << e.path();
    }
}

TEST_F(GalleryRun, ATuneThatCannotBePlayedIsLeftOutWithALine) {
    const std::string pack = At("pack");
    fs::create_directory(pack);
    WriteFile(pack + "/ART.ANS", Art(3));
    WriteFile(pack + "/ZENTO2.MOD", "not a module at all");
    Outcome run = Gallery("--gallery pack site", Err(), scratch.Path());
    // A tune left out does not fail the run; the art is still published.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "morvanti: ZENTO2.MOD is left out of the gallery: libxmp cannot read it as a module\n");
    EXPECT_EQ(Slurp(At("site/index.html")).find("<audio"), std::string::npos);
    EXPECT_FALSE(fs::exists(At("site/music/zento2.ogg")));
}

TEST(SitePages, NamesAndTextsAsThePagesShowThem) {
    struct Case {
        const char* name;
        std::string text, html;
    };
    using pc::frontends::HtmlEscaped;
    using pc::frontends::NameAsText;
    // Text that already looks escaped is escaped again, so &amp; becomes &amp;amp;. The literal
    // before "b" is split because a hex escape would take in the b as another digit. The code page
    // 437 string gets an explicit length to keep its final zero byte, which shows as a space.
    const Case cases[] = {
        {"markup", HtmlEscaped(NameAsText("<b a=\"1\" b='2'>&amp;</b>")),
         "&lt;b a=&quot;1&quot; b=&#39;2&#39;&gt;&amp;amp;&lt;/b&gt;"},
        {"control bytes", NameAsText("a\x1b[31m\x07\x7f"), "a\\x1b[31m\\x07\\x7f"},
        {"a C1 control in UTF-8", NameAsText("a\xc2\x9b" "b"), "a\\xc2\\x9bb"},
        {"bytes that are not UTF-8", NameAsText("\xff\xe2\x82"), "\\xff\\xe2\\x82"},
        {"UTF-8 and a backslash as they are", NameAsText("caf\xc3\xa9\\\xe2\x82\xac"), "caf\xc3\xa9\\\xe2\x82\xac"},
        {"code page 437", pc::frontends::Cp437AsText(std::string("\x01\xb0\x00", 3)), "\xe2\x98\xba\xe2\x96\x91 "},
        {"a SAUCE date", pc::frontends::SauceDateText("19960614"), "1996-06-14"},
        {"a date that is none", pc::frontends::SauceDateText("June 96"), "June 96"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, c.html);
    }
}

}  // namespace
