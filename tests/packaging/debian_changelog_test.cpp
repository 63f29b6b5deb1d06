// The Debian changelog made from the release notes: each release an entry with its changes
// wrapped and signed on its date, and the notes it refuses.
#include "tools/debian_changelog/debian_changelog.h"

#include <gtest/gtest.h>

namespace {

// Runs release notes through debchangelog::Convert, which fills either the changelog or the error
// and returns whether it succeeded. One test compares a whole changelog byte for byte, the other
// checks that each bad set of notes is refused with a telling message. The package name and the
// maintainer are passed in by the caller, so they appear in the expected text unchanged.
const char kMaintainer[] = "Ada Lindqvist <ada@example.org>";

TEST(DebianChangelog, EachReleaseIsAnEntryOfWrappedChangesSignedOnItsDate) {
    // Gathers the awkward inputs in one text: words before the first release, a CRLF line end, a
    // paragraph and an item that continue on the next line, backticks, and items with and without
    // a heading.
    const std::string notes =
        "# Changelog\n"
        "\n"
        "Text before the first release is not a change.\n"
        "\n"
        "## 1.1.0 (2027-01-03)\n"
        "\n"
        "A paragraph\r\n"
        "over two lines.\n"
        "- An item outside a heading, with `code` in it.\n"
        "\n"
        "### The viewer\n"
        "- A change long enough to be wrapped: it goes on and on past the seventy-eighth column of\n"
        "  its line, and its continuation joins it.\n"
        "- Another.\n"
        "\n"
        "## 1.0.0 (2000-02-29)\n"
        "The first one.\n";
    // A heading becomes an item of its own and its changes move one level in. The long change
    // breaks after column 68, since the next word would reach column 83. The weekdays are worked
    // out from the dates, and 2000 checks the leap day of a century year.
    const std::string expected =
        "morvanti (1.1.0) unstable; urgency=medium\n"
        "\n"
        "  * A paragraph over two lines.\n"
        "  * An item outside a heading, with code in it.\n"
        "  * The viewer:\n"
        "    - A change long enough to be wrapped: it goes on and on past the\n"
        "      seventy-eighth column of its line, and its continuation joins it.\n"
        "    - Another.\n"
        "\n"
        " -- Ada Lindqvist <ada@example.org>  Sun, 03 Jan 2027 00:00:00 +0000\n"
        "\n"
        "morvanti (1.0.0) unstable; urgency=medium\n"
        "\n"
        "  * The first one.\n"
        "\n"
        " -- Ada Lindqvist <ada@example.org>  Tue, 29 Feb 2000 00:00:00 +0000\n";
    std::string changelog, error;
    ASSERT_TRUE(debchangelog::Convert(notes, "morvanti", kMaintainer, changelog, error)) << error;
    EXPECT_EQ(changelog, expected);
}

TEST(DebianChangelog, NotesWithoutAProperReleaseAreRefusedWithTheLine) {
    struct Case {
        const char* name;
        const char* notes;
        const char* error;
    };
    const Case cases[] = {
        {"a day that does not exist", "# Changelog\n\n## 1.0.0 (2026-02-30)\n- x\n", "line 3:"},
        {"no date", "## 1.0.0\n- x\n", "line 1:"},
        {"a version that is not one", "## one (2026-12-23)\n- x\n", "line 1:"},
        {"no release at all", "# Changelog\n\nNothing yet.\n", "no \"## VERSION"},
        {"a release without a change", "## 1.0.0 (2026-12-23)\n\n", "version 1.0.0 tells no change"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string changelog, error;
        EXPECT_FALSE(debchangelog::Convert(c.notes, "morvanti", kMaintainer, changelog, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
