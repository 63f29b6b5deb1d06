/*
 * Checks the stored screen images twice: cell by cell for the parts that matter, then whole by
 * checksum. The helpers take an image number with a column and row counted from 1 and read the
 * character or attribute straight from the stored cells. The header test pins down the layout
 * those helpers rely on. The tests after it look at image 0 (the main screen), 1 (the logo), 2 to
 * 4 (the rosters) and 5 (the boards). The last test compares checksums with a table, and on a
 * mismatch draws the image on the emulated machine and writes it as a PNG.
 */
#include "viewer/screen_images.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/frontends/headless/dumps.h"
#include "platform/machine/machine.h"
#include "platform/machine/screen_render.h"

namespace {

using viewer::ScreenImageCells;

// A cell is two bytes, character first, in rows of 80. Column 3 of row 2 is byte (80 + 2) * 2 =
// 164. Nothing checks the range, so the caller keeps to columns 1-80, rows 1-25 and a valid image.
uint8_t Ch(int image, int col, int row) { return ScreenImageCells(image)[((row - 1) * 80 + col - 1) * 2]; }
uint8_t Attr(int image, int col, int row) { return ScreenImageCells(image)[((row - 1) * 80 + col - 1) * 2 + 1]; }

// The characters stay raw code page 437 bytes, so expected text holds escapes such as \xC4. A
// length that passes column 80 reads on into the next row.
std::string Text(int image, int col, int row, int length) {
    std::string s;
    for (int c = col; c < col + length; ++c) s += static_cast<char>(Ch(image, c, row));
    return s;
}

// The column where `text` starts within columns first..last of a row, or 0.
int Find(int image, int row, int first, int last, const std::string& text) {
    // Only the cut first..last is searched, so a match must lie wholly inside it. With first = 23,
    // a match at index 2 gives column 25; 0 is free to mean "not found" because columns start at
    // 1.
    size_t at = Text(image, first, row, last - first + 1).find(text);
    return at == std::string::npos ? 0 : first + static_cast<int>(at);
}

// Character 0 draws nothing, just as a space does. The attribute is not looked at, so a coloured
// but empty cell is blank too.
bool Blank(int image, int col, int row) { return Ch(image, col, row) == ' ' || Ch(image, col, row) == 0; }

bool BlankSpan(int image, int row, int first, int last) {
    for (int c = first; c <= last; ++c)
        if (!Blank(image, c, row)) return false;
    return true;
}

bool InkIn(int image, int row, int first, int last) { return !BlankSpan(image, row, first, last); }

// Both have background 7 in the high four bits; the ink in the low four is 0 for black and 15 for
// bright white.
constexpr uint8_t kBlackOnGrey = 0x70, kWhiteOnGrey = 0x7F;

TEST(StoredScreenImages, EveryImageFollowsItsHeader) {
    const uint8_t* stored = viewer::StoredScreenImages();
    for (int i = 0; i < viewer::kScreenImageCount; ++i) {
        // Images lie back to back, 6 header bytes and 4000 cell bytes apiece, so the header of
        // image 2 is at 8012.
        const uint8_t* header = stored + i * 4006;
        // Header words are stored low byte first: columns, rows, then the cell bytes, 80 * 25 * 2
        // = 4000.
        EXPECT_EQ(header[0] | header[1] << 8, 80) << "image " << i;
        EXPECT_EQ(header[2] | header[3] << 8, 25) << "image " << i;
        EXPECT_EQ(header[4] | header[5] << 8, 4000) << "image " << i;
        // This compares addresses, not contents: the cells must be the stored bytes themselves.
        EXPECT_EQ(ScreenImageCells(i), header + 6) << "image " << i;
    }
    // An index just outside either end gives null. The helpers above do not test for that.
    EXPECT_EQ(ScreenImageCells(-1), nullptr);
    EXPECT_EQ(ScreenImageCells(viewer::kScreenImageCount), nullptr);
}

TEST(MainScreenImage, FrameIsALightGreyPanel) {
    for (int row = 15; row <= 25; ++row)
        for (int col = 1; col <= 62; ++col) {
            uint8_t a = Attr(0, col, row);
            EXPECT_TRUE(a == kBlackOnGrey || a == kWhiteOnGrey) << "(" << col << "," << row << ")";
        }
}

TEST(MainScreenImage, BoxesHaveTheirCorners) {
    struct Box {
        const char* name;
        int left, top, right, bottom;
    };
    const Box boxes[] = {
        {"frame", 1, 15, 62, 25},     {"file box", 3, 16, 18, 24}, {"key box", 19, 16, 22, 24},
        {"functions", 23, 16, 44, 24}, {"display", 45, 16, 60, 20}, {"volume", 45, 21, 60, 24},
    };
    // These are the plain vertical line and the two tees that point right and left.
    const std::set<uint8_t> sides = {0xB3, 0xC3, 0xB4};  // a side may carry a separator's end
    for (const Box& b : boxes) {
        EXPECT_EQ(Ch(0, b.left, b.top), 0xDA) << b.name;
        EXPECT_EQ(Ch(0, b.right, b.top), 0xBF) << b.name;
        EXPECT_EQ(Ch(0, b.left, b.bottom), 0xC0) << b.name;
        EXPECT_EQ(Ch(0, b.right, b.bottom), 0xD9) << b.name;
        // The corners were checked above, so the sides run from one row below the top to one row
        // above the bottom.
        for (int row = b.top + 1; row < b.bottom; ++row) {
            EXPECT_TRUE(sides.count(Ch(0, b.left, row))) << b.name << " left side, row " << row;
            EXPECT_TRUE(sides.count(Ch(0, b.right, row))) << b.name << " right side, row " << row;
        }
        // Only the bottom edge must be an unbroken line, since some top edges carry a title.
        for (int col = b.left + 1; col < b.right; ++col)
            EXPECT_EQ(Ch(0, col, b.bottom), 0xC4) << b.name << " bottom, column " << col;
    }
    EXPECT_NE(Find(0, 16, 23, 44, "[ Functions ]"), 0);
    EXPECT_NE(Find(0, 16, 45, 60, "[ Display ]"), 0);
    EXPECT_NE(Find(0, 21, 45, 60, "[ Volume ]"), 0);
}

TEST(MainScreenImage, FileBoxIsEmptyInside) {
    // Columns 3 and 18 are the sides of the file box, which leaves 14 columns for an entry.
    for (int row = 17; row <= 23; ++row)
        for (int col = 4; col <= 17; ++col) {
            EXPECT_TRUE(Blank(0, col, row)) << "(" << col << "," << row << ")";
            // Only the background counts here, as a blank cell shows no ink.
            EXPECT_EQ(Attr(0, col, row) & 0xF0, 0x70) << "(" << col << "," << row << ")";
        }
}

TEST(MainScreenImage, KeysSitBesideTheirLabels) {
    struct Line {
        int row;
        const char* key;
        const char* label;
    };
    const Line lines[] = {
        {17, "F1", "Display Speed"}, {18, "F2", "Extension Mask"}, {20, "F3", "Sound Volume"},
        {21, "F4", "Sound Toggle"},  {23, "F5", "Member Listing"},
    };
    for (const Line& l : lines) {
        // Key and label are sought in their own boxes, so a text that slipped into the
        // neighbouring box fails.
        EXPECT_NE(Find(0, l.row, 19, 22, l.key), 0) << l.key;
        EXPECT_NE(Find(0, l.row, 23, 44, l.label), 0) << l.label;
    }
    // A separator crosses the whole key box: a tee on column 19, two line cells, a tee on column
    // 22.
    for (int row : {19, 22}) {
        EXPECT_EQ(Text(0, 20, row, 2), "\xC4\xC4") << "separator on row " << row;
        EXPECT_EQ(Ch(0, 19, row), 0xC3) << "separator on row " << row;
        EXPECT_EQ(Ch(0, 22, row), 0xB4) << "separator on row " << row;
    }
}

TEST(MainScreenImage, FieldsAreWhiteOnGreyBlanksInTheirBrackets) {
    // Seven characters from column 46 put the bracket on column 52, so the speed field is columns
    // 53-58 and closes on 59. "Ext Mask [" ends on column 55 in the same way and leaves 56-58.
    EXPECT_EQ(Text(0, 46, 17, 7), "Speed [");
    EXPECT_EQ(Ch(0, 59, 17), ']');
    EXPECT_EQ(Text(0, 46, 19, 10), "Ext Mask [");
    EXPECT_EQ(Ch(0, 59, 19), ']');
    struct Field {
        int col, row, width;
    };
    // The third field, on the Sound Toggle row, has no stored brackets: the viewer writes " [ON]"
    // or "[OFF]" there, brackets included.
    const Field fields[] = {{53, 17, 6}, {56, 19, 3}, {37, 21, 5}};
    for (const Field& f : fields)
        for (int c = f.col; c < f.col + f.width; ++c) {
            EXPECT_EQ(Ch(0, c, f.row), ' ') << "(" << c << "," << f.row << ")";
            EXPECT_EQ(Attr(0, c, f.row), kWhiteOnGrey) << "(" << c << "," << f.row << ")";
        }
}

TEST(MainScreenImage, VolumeBarHasRoomForThePointer) {
    EXPECT_EQ(Ch(0, 47, 22), 4);
    EXPECT_EQ(Ch(0, 58, 22), 4);
    // Ten dots between the two end marks stand for ten volume steps. The row below must be empty
    // because the viewer puts its ^ there, under the dot of the current step.
    for (int c = 48; c <= 57; ++c) EXPECT_EQ(Ch(0, c, 22), 250) << "column " << c;
    for (int c = 47; c <= 58; ++c) EXPECT_EQ(Attr(0, c, 22), kWhiteOnGrey) << "column " << c;
    EXPECT_TRUE(BlankSpan(0, 23, 48, 57));
}

TEST(MainScreenImage, LogoAboveAndCreditsBesideTheFrame) {
    int rowsWithBlocks = 0;
    bool left = false, right = false;
    for (int row = 1; row <= 13; ++row) {
        bool blocks = false;
        for (int col = 1; col <= 80; ++col) {
            uint8_t ch = Ch(0, col, row);
            // These ranges are the shades and the full and half blocks of code page 437.
            if ((ch >= 176 && ch <= 178) || (ch >= 219 && ch <= 223)) {
                blocks = true;
                left |= col <= 10;
                right |= col >= 70;
            }
        }
        // A row counts once however many blocks it holds. The limit of 8 rows out of 13 leaves
        // room for changes in the drawing.
        rowsWithBlocks += blocks;
    }
    EXPECT_GE(rowsWithBlocks, 8);
    EXPECT_TRUE(left && right) << "the logo spans the screen";

    EXPECT_NE(Find(0, 16, 63, 80, "Coding"), 0);
    // Names are tested for ink only, so their spelling and lettering are free; the checksum test
    // still notices a change.
    EXPECT_TRUE(InkIn(0, 18, 63, 80)) << "the coder's name";
    EXPECT_NE(Find(0, 20, 63, 80, "Layout"), 0);
    EXPECT_TRUE(InkIn(0, 22, 63, 80)) << "the layout artist's name";
    EXPECT_EQ(Text(0, 65, 24, 14), "[ Esc - Exit ]");
}

TEST(LogoImage, ShadedDarkGreyPictureWithTheArtistsTag) {
    int ink = 0, blocks = 0, darkGrey = 0;
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            if (Blank(1, col, row)) continue;
            uint8_t ch = Ch(1, col, row);
            ++ink;
            blocks += (ch >= 176 && ch <= 178) || (ch >= 219 && ch <= 223);
            // The low four bits are the ink colour, and 8 is dark grey.
            darkGrey += (Attr(1, col, row) & 0x0F) == 8;
        }
    // Integer arithmetic: with 1000 inked cells, more than 800 must be blocks and more than 500
    // dark grey.
    EXPECT_GT(blocks, ink * 8 / 10);
    EXPECT_GT(darkGrey, ink / 2);
    // The tag has an exact place: a gap on column 52, ink on 53 and 54, then a line to the right
    // edge.
    EXPECT_TRUE(Blank(1, 52, 5));
    EXPECT_FALSE(Blank(1, 53, 5));
    EXPECT_FALSE(Blank(1, 54, 5));
    for (int c = 55; c <= 80; ++c) EXPECT_EQ(Ch(1, c, 5), 0xC4) << "the tag's line, column " << c;
}

TEST(RosterImages, EmblemHeadingNamesAndOrnament) {
    struct Page {
        int image;
        int nameRows;
    };
    // Image 2 has names on rows 9 and 11, images 3 and 4 on row 9 only.
    for (Page p : {Page{2, 2}, Page{3, 1}, Page{4, 1}}) {
        SCOPED_TRACE("image " + std::to_string(p.image));
        for (int row = 7; row <= 9; ++row) EXPECT_TRUE(InkIn(p.image, row, 1, 14)) << "emblem, row " << row;
        EXPECT_TRUE(Blank(p.image, 15, 7));
        EXPECT_FALSE(Blank(p.image, 16, 7)) << "heading";
        for (int row : {9, 11}) {
            bool named = row == 9 || p.nameRows == 2;
            // Column 16 alone decides whether a row has names. The whole row would not do, because
            // the ornament also has ink on row 11, from column 66 on.
            EXPECT_EQ(!Blank(p.image, 16, row), named) << "names on row " << row;
            if (named) {
                EXPECT_NE(Find(p.image, row, 16, 80, "\xFE"), 0) << "separators on row " << row;
            }
        }
        for (int row = 11; row <= 13; ++row) EXPECT_TRUE(InkIn(p.image, row, 66, 80)) << "ornament, row " << row;
    }
}

TEST(BoardsImage, FourColumnsInThreeGroups) {
    EXPECT_TRUE(BlankSpan(5, 1, 1, 14));
    EXPECT_FALSE(Blank(5, 15, 1)) << "heading";
    const std::set<std::string> roles = {"headquarters", "member", "distribution site"};
    // One group is open from the start and an empty row opens the next. Two empty rows in a row,
    // or one at either end, leave an empty group that the checks below reject.
    std::vector<std::vector<std::string>> groups(1);
    for (int row = 3; row <= 22; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        // The test starts at column 2 because column 1 holds the letters of "press", written
        // downwards on rows 19 to 23.
        if (BlankSpan(5, row, 2, 80)) {
            groups.emplace_back();
            continue;
        }
        // A column starts where ink follows a blank, so both the cell and its left neighbour are
        // tested.
        for (int col : {9, 33, 50, 64}) {
            EXPECT_FALSE(Blank(5, col, row)) << "column " << col;
            EXPECT_TRUE(Blank(5, col - 1, row)) << "column " << col - 1;
        }
        EXPECT_EQ(Text(5, 50, row, 3), "555");
        std::string role = Text(5, 64, row, 17);
        // The 17 cells read are just the length of "distribution site", and shorter roles lose
        // their padding here. In a blank text the search gives npos, npos + 1 is 0, and the whole
        // string goes.
        role.erase(role.find_last_not_of(' ') + 1);
        EXPECT_TRUE(roles.count(role)) << role;
        groups.back().push_back(role);
    }
    ASSERT_EQ(groups.size(), 3u) << "groups separated by empty rows";
    std::set<std::string> groupRoles;
    for (const auto& g : groups) {
        ASSERT_FALSE(g.empty());
        // The set drops repeats, so a size of 1 means that the rows of the group agree.
        EXPECT_EQ(std::set<std::string>(g.begin(), g.end()).size(), 1u) << "one role per group";
        groupRoles.insert(g.front());
    }
    // With three groups of one role apiece, equal sets mean that every role has exactly one group,
    // in any order.
    EXPECT_EQ(groupRoles, roles);

    EXPECT_EQ(std::string({char(Ch(5, 1, 19)), char(Ch(5, 1, 20)), char(Ch(5, 1, 21)), char(Ch(5, 1, 22)),
                           char(Ch(5, 1, 23))}),
              "press");
    EXPECT_EQ(Text(5, 1, 24, 8), "a  k e y");
    for (int row = 23; row <= 25; ++row) EXPECT_TRUE(InkIn(5, row, 70, 80)) << "ornament, row " << row;
}

// The look of the art is guarded by a checksum of each image's cells. When the art is changed
// on purpose: run this test, look at the PNGs it writes for the images that differ, and paste
// the table it prints over kGolden. Set SCREEN_IMAGES_PNG_DIR to have every image written.
uint64_t Fnv1a(const uint8_t* bytes, size_t n) {
    // FNV-1a: xor the byte in, then multiply, with unsigned overflow wrapping at 64 bits. Empty
    // input gives the starting value.
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
    return h;
}

void WriteScreenshot(int image, const std::string& dir) {
    std::filesystem::create_directories(dir);
    // The machine is reset first so that the picture does not depend on what was drawn before.
    pc::machine::ResetMachine({});
    pc::CopyToScreen(ScreenImageCells(image));
    pc::machine::Picture picture;
    pc::machine::RenderPicture(pc::machine::TheMachine(), picture, {.blinkVisible = true, .cursorVisible = false});
    std::string path = dir + "/image" + std::to_string(image) + ".png", error;
    if (!pc::headless::WritePng(path, picture, error)) {
        // The failure is not fatal, so the caller goes on to the remaining images.
        ADD_FAILURE() << error;
        return;
    }
    std::printf("wrote %s\n", path.c_str());
}

TEST(StoredScreenImages, LookAsApproved) {
    const uint64_t kGolden[viewer::kScreenImageCount] = {
        0xAB5302A6213C11D6ull, 0x4EB387A692E55DC2ull, 0x9F5BDE8C43453A2Dull,
        0x29E4E3D4C752EA12ull, 0x93A1B5A370D8E91Aull, 0x3F522DD639DF53C0ull,
    };
    const char* allTo = std::getenv("SCREEN_IMAGES_PNG_DIR");
    const std::string failedTo = std::string(BINARY_DIR) + "/screen_images";
    std::string table;
    char line[64];
    for (int i = 0; i < viewer::kScreenImageCount; ++i) {
        // Only the cells are summed; the header has its own test.
        uint64_t sum = Fnv1a(ScreenImageCells(i), viewer::kScreenImageCellBytes);
        // Sixteen digits with leading zeros, three sums to a line, so the output has the form of
        // the table above.
        std::snprintf(line, sizeof line, "0x%016llXull,%s", static_cast<unsigned long long>(sum),
                      i % 3 == 2 ? "\n" : " ");
        table += line;
        if (sum != kGolden[i]) {
            ADD_FAILURE() << "image " << i << " changed; see " << failedTo << "/image" << i << ".png";
            WriteScreenshot(i, failedTo);
        }
        // Written whether or not the sum matched, so a changed image lands in both directories.
        if (allTo) WriteScreenshot(i, allTo);
    }
    if (HasFailure()) std::printf("checksums of the images as they are now:\n%s", table.c_str());
}

}  // namespace
