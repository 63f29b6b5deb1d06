// The list file, the window over it and the palette effects, on a fresh machine.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/machine/machine.h"
#include "platform/video.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/viewer_fixture.h"
#include "viewer/file_list.h"
#include "viewer/palette_effects.h"
#include "viewer/settings.h"
#include "viewer/viewer_state.h"

namespace {

using pc::machine::Load;

// Fixture for the tests of the list file and its window. Files are made by relative name,
// BuildList writes the matching names to ZENTO.TMP, LoadWindow fills the ListWindow slots from it,
// and DrawWindow and DrawMarker put the slots on the text screen. The window therefore shows a
// changed mask only after BuildList and LoadWindow have both run again, in that order.
class FileList : public ViewerTest {
protected:
    static void Make(const std::string& name) { std::ofstream(name) << "x"; }
    // Opened as binary so that the CR LF ending each line is compared too. A file that cannot be
    // opened reads as an empty string, the same as an empty list.
    static std::string ListFile() {
        std::ifstream in("ZENTO.TMP", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Reads the character byte of each cell and leaves out the attribute. Column and row are
    // passed on to TextCell unchanged.
    static std::string Cells(int column, int row, int count) {
        std::string s;
        for (int c = column; c < column + count; ++c)
            s += static_cast<char>(Load(*pc::machine::TextCell(pc::machine::TheMachine(), c, row)));
        return s;
    }
    ScratchDirectory scratch{true};
};

// A line is the name padded to 8, a dot, the extension padded to 3 and one blank: 13 characters,
// 15 bytes with CR LF. The groups come in the order mask matches, GIF, RIP, whatever the alphabet
// says.
TEST_F(FileList, LinesAreThirteenCharactersInThreeGroups) {
    Make("ABCDEFGH.XYZ");
    Make("README");
    Make("PIC.GIF");
    Make("SHOW.RIP");
    // A directory whose name matches the mask is listed like a file, as the second list below
    // shows.
    ASSERT_EQ(mkdir("FOLDER.ZEN", 0755), 0);
    viewer::Settings().ExtMask = "XYZ";
    viewer::BuildList();
    EXPECT_EQ(ListFile(), "ABCDEFGH.XYZ \r\nPIC     .GIF \r\n");
    EXPECT_EQ(viewer::List().ListCount, 2);

    viewer::Settings().ExtMask = "ZEN";
    // RIP files form the third group only while this is set; SHOW.RIP was absent from the first
    // list for that reason.
    viewer::Settings().RipViewerFound = true;
    viewer::BuildList();
    EXPECT_EQ(ListFile(), "FOLDER  .ZEN \r\nPIC     .GIF \r\nSHOW    .RIP \r\n");

    // With the mask GIF every picture is listed twice; README has no extension.
    viewer::Settings().ExtMask = "GIF";
    viewer::BuildList();
    EXPECT_EQ(ListFile(), "PIC     .GIF \r\nPIC     .GIF \r\nSHOW    .RIP \r\n");
    EXPECT_EQ(viewer::PadRight("README", 8) + viewer::PadRight("", 5), "README       ");
    EXPECT_EQ(viewer::PadRight("TOOLONGNAME", 8), "TOOLONGN");
    EXPECT_EQ(viewer::StripBlanks("ART     .RIP"), "ART.RIP");
}

// Without a pack named the mask starts on ZEN, whatever the directory holds; a named pack
// without .ZEN files starts on the first kind it has.
TEST_F(FileList, TheStartMaskIsZenUnlessAPackWasNamed) {
    // With a named pack ZEN wins over ANS, and NFO over ICE. A pack with no known kind, such as
    // one holding only A.DOC, falls back to ZEN and gives an empty list.
    struct Case {
        std::vector<const char*> files;
        bool named;
        const char* mask;
        const char* listFile;  // built with that mask
    };
    const Case cases[] = {
        {{"X.TXT"}, false, "ZEN", ""},
        {{"X.TXT"}, true, "TXT", "X       .TXT \r\n"},
        {{"A.ICE", "B.GIF"}, false, "ZEN", "B       .GIF \r\n"},
        {{"A.ICE", "B.GIF"}, true, "ICE", "A       .ICE \r\nB       .GIF \r\n"},
        {{"A.ICE", "B.NFO"}, true, "NFO", "B       .NFO \r\n"},
        {{"A.ANS", "B.ZEN"}, true, "ZEN", "B       .ZEN \r\n"},
        {{"A.DOC"}, true, "ZEN", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.files[0]) + (c.named ? " named" : " not named"));
        // Clears the files of the case before, including its ZENTO.TMP, so that StartMask sees
        // only this case's files.
        for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove(e.path());
        for (const char* f : c.files) Make(f);
        pc::machine::MachineConfig config;
        config.packNamed = c.named;
        // The machine is started again for each case because packNamed belongs to its
        // configuration, and StartMask is asked only after that.
        StartViewer(config);
        viewer::Settings().ExtMask = viewer::StartMask();
        EXPECT_EQ(viewer::Settings().ExtMask, c.mask);
        viewer::BuildList();
        EXPECT_EQ(ListFile(), c.listFile);
    }
}

// The window goes from three entries to one. Slot 2 must come back empty, or B.ZEN from the longer
// list would still be on the screen. Slots count from 1 and hold 12 characters, without the
// trailing blank of the file's line.
TEST_F(FileList, AShorterListEmptiesTheSlotsBelow) {
    for (const char* n : {"A.ZEN", "B.ZEN", "C.ZEN", "D.ABC"}) Make(n);
    viewer::BuildList();
    viewer::LoadWindow();
    EXPECT_EQ(viewer::List().ListWindow[3], "C       .ZEN");
    viewer::Settings().ExtMask = "ABC";
    viewer::BuildList();
    viewer::LoadWindow();
    EXPECT_EQ(viewer::List().ListWindow[1], "D       .ABC");
    EXPECT_TRUE(viewer::List().ListWindow[2].empty());
    viewer::DrawWindow();
    viewer::DrawMarker(1);
    // Slot 1 stands on row 17: a marker in column 4, the 12 characters of the name in columns 5 to
    // 16, and a second marker in column 17.
    EXPECT_EQ(Cells(4, 17, 14), "\xF9" "D       .ABC\xF9");
    EXPECT_EQ(Load(pc::machine::TextCell(pc::machine::TheMachine(), 5, 17)[1]), 0x7F);
}

TEST_F(FileList, FiveThousandFilesScrollToTheEndAndBack) {
    for (int i = 0; i < 5000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "A%05d.ZEN", i);
        Make(name);
    }
    viewer::BuildList();
    viewer::LoadWindow();
    viewer::ListState& list = viewer::List();
    ASSERT_EQ(list.ListCount, 5000);
    // More steps than there are entries: the surplus Downs at the last entry must change nothing.
    // The seven slots then show entries 4994 to 5000, and since names count from 0 these are
    // A04993 to A04999.
    for (int i = 0; i < 5100; ++i) viewer::MoveDown();
    EXPECT_EQ(list.ListPos, 5000);
    EXPECT_EQ(list.SelRow, 7);
    EXPECT_EQ(list.ListWindow[7], "A04999  .ZEN");
    EXPECT_EQ(list.ListWindow[1], "A04993  .ZEN");
    // Six Ups only move the marker from slot 7 to slot 1. The seventh finds it at the top and
    // scrolls the window by one entry, so A04992 appears while SelRow stays 1.
    for (int i = 0; i < 6; ++i) viewer::MoveUp();
    viewer::MoveUp();
    EXPECT_EQ(list.ListWindow[1], "A04992  .ZEN");
    EXPECT_EQ(list.SelRow, 1);
}

// Copies the live palette, 256 colours of three components each, so that states before and after
// an effect can be compared.
std::array<uint8_t, 768> Dac() {
    std::array<uint8_t, 768> out{};
    for (size_t i = 0; i < 768; ++i) out[i] = Load(pc::machine::TheMachine().dac.rgb[i]);
    return out;
}

// Each pass takes one from every component that is not yet 0. The arguments are the first and last
// pass, both included: (0, 0) is one pass and (0, 63) is 64, enough to bring the highest value,
// 63, down to black.
TEST(PaletteEffects, FadesStepOneUnitPerPassFromWhateverIsLive) {
    pc::machine::ResetMachine({});
    viewer::SavePalette();
    std::array<uint8_t, 768> start = Dac();
    viewer::FadePalette(0, 0);
    std::array<uint8_t, 768> once = Dac();
    for (size_t i = 0; i < 768; ++i) EXPECT_EQ(once[i], start[i] ? start[i] - 1 : 0) << i;

    viewer::WhitePalette();
    EXPECT_EQ(Dac()[100], 63);
    // Time is read from the machine's own clock. 64 passes of two waits at 70 Hz come to about
    // 1829 ms, and the check allows 20 ms either way.
    int64_t before = pc::machine::NowNs(pc::machine::TheMachine());
    viewer::FadePalette(0, 63);
    int64_t took = pc::machine::NowNs(pc::machine::TheMachine()) - before;
    for (uint8_t b : Dac()) EXPECT_EQ(b, 0);
    // Two retrace waits a pass: the fade's length follows the 70 Hz display.
    EXPECT_NEAR(took / 1e6, 64 * 2 * 1000.0 / 70, 20);
    // Brings back the colours kept by SavePalette, not those live before the last fade, so the
    // save has to come before the first effect.
    viewer::RestorePalette();
    EXPECT_EQ(Dac(), start);
}

// Hiding sets bit 5 of the start line, the VGA's cursor-off bit: 0x0B becomes 0x2B. The end line
// is untouched, and showing the cursor gives back 0x0B.
TEST(PaletteEffects, HideAndShowKeepTheCursorShape) {
    pc::machine::ResetMachine({});
    pc::BiosSetCursorShape(0x0B, 0x0C);
    viewer::HideCursor();
    uint8_t start = 0, end = 0;
    pc::BiosGetCursorShape(start, end);
    EXPECT_EQ(start, 0x2B);
    EXPECT_EQ(end, 0x0C);
    viewer::ShowCursor();
    pc::BiosGetCursorShape(start, end);
    EXPECT_EQ(start, 0x0B);
}

}  // namespace
