/*
 * Writes the names matching the search patterns to the list file as fixed-width lines and shows
 * seven of them at a time with a marker on the chosen one. BuildList fills the file and ListCount,
 * then LoadWindow takes its first lines into the slots, and DrawWindow and DrawMarker put them on
 * screen. MoveUp and MoveDown shift the marker inside the window and hand over to ScrollWindow at
 * its edges, which reads the one new entry from the file. ListPos counts entries and SelRow slots,
 * both from 1, and they must move together.
 */
#include "viewer/file_list.h"
#include "viewer/viewer_state.h"

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/program.h"
#include "viewer/colour_text.h"
#include "viewer/settings.h"

namespace viewer {

namespace {

constexpr int kFirstRow = 16;  // slot r shows on row 16 + r
const std::string kW = "\x03W", kX = "\x03X";

// Drops the blank that ends each 13-character line, leaving the 12 cells of an entry.
std::string EntryOf(const std::string& line) { return line.substr(0, 12); }

// Opens the list file and skips the given number of lines.
void OpenListAt(pc::TextFile& f, int skip) {
    pc::Reset(f, kListFileName);
    for (int i = 0; i < skip; ++i) pc::SkipLine(f);
}

// The two blanks cover the marker's dots in columns 4 and 17.
void RemoveMarker(int slot) {
    pc::GotoXY(4, kFirstRow + slot);
    WriteColour(kW + " " + List().ListWindow[slot] + " ");
}

// Whether the first group of the list would hold anything under the mask.
bool MaskListsFiles(const std::string& mask) {
    pc::SearchRec rec;
    return pc::FindFirst("*." + mask, pc::attr::kAnyFile, rec) == 0;
}

}  // namespace

ListState& List() { return viewerState.list; }

std::string StartMask() {
    static const char* const kMasks[] = {"ZEN", "ANS", "ASC", "NFO", "DIZ", "TXT", "ICE"};
    if (!pc::PackWasNamed()) return kMasks[0];
    for (const char* mask : kMasks)
        if (MaskListsFiles(mask)) return mask;
    return kMasks[0];
}

std::string PadRight(const std::string& s, size_t width) {
    if (s.size() >= width) return s.substr(0, width);
    return s + std::string(width - s.size(), ' ');
}

std::string StripBlanks(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

void BuildList() {
    ListState& list = List();
    const ViewerSettings& settings = Settings();
    pc::TextFile f;
    pc::RewriteScratch(f, kListFileName);
    list.listFileMade = true;
    // The list can be built many times in a run, but the exit action is added once.
    if (!list.removalArranged) {
        // Whatever ends the run (a closed window, a signal, a run-time error mid-list), the
        // list file goes with it.
        list.removalArranged = true;
        pc::AddExitAction([] {
            if (!List().listFileMade) return;
            List().listFileMade = false;
            pc::TryErase(kListFileName);
        });
    }
    list.ListCount = 0;
    std::string patterns[] = {"*." + settings.ExtMask, "*.GIF", "*.RIP"};
    int groups = settings.RipViewerFound ? 3 : 2;
    for (int g = 0; g < groups; ++g) {
        pc::SearchRec rec;
        for (int r = pc::FindFirst(patterns[g], pc::attr::kAnyFile, rec); r == 0; r = pc::FindNext(rec)) {
            // ART.ANS becomes "ART", five blanks, ".ANS" and one blank; a name without a dot gets
            // a blank extension.
            size_t dot = rec.name.rfind('.');
            std::string name = rec.name.substr(0, dot);
            std::string ext = dot == std::string::npos ? "" : rec.name.substr(dot);
            pc::WriteLine(f, PadRight(name, 8) + PadRight(ext, 5));
            ++list.ListCount;
        }
    }
    pc::Close(f);
}

void ListFileDeleted() { List().listFileMade = false; }

void LoadWindow() {
    ListState& list = List();
    pc::TextFile f;
    pc::Reset(f, kListFileName);
    // Slots left empty by a short list are where DrawWindow stops.
    for (auto& slot : list.ListWindow) slot.clear();
    if (list.ListCount == 0) {
        pc::GotoXY(2, 5);
        // The literals are split because 4 and E are hex digits and would be read as part of the
        // \x03 escape.
        WriteColour("\x03" "4\xC4\x03" "ENo Files Found\x03" "4\xC4");
    } else {
        for (int slot = 1; slot <= kWindowSlots && !pc::Eof(f); ++slot) list.ListWindow[slot] = EntryOf(pc::ReadLine(f));
    }
    pc::Close(f);
}

void DrawWindow() {
    ListState& list = List();
    for (int slot = 1; slot <= kWindowSlots; ++slot) {
        if (list.ListWindow[slot].empty()) break;
        pc::GotoXY(5, kFirstRow + slot);
        WriteColour(kW + list.ListWindow[slot]);
    }
}

void DrawMarker(int slot) {
    if (List().ListCount == 0) return;
    pc::GotoXY(4, kFirstRow + slot);
    WriteColour(kX + "\xF9" + List().ListWindow[slot] + "\xF9");
}

void MoveUp() {
    ListState& list = List();
    if (list.ListPos == 1) return;
    if (list.SelRow > 1) {
        --list.SelRow;
        --list.ListPos;
        RemoveMarker(list.SelRow + 1);
        DrawMarker(list.SelRow);
    } else {
        ScrollWindow(Direction::Up);
    }
}

void MoveDown() {
    ListState& list = List();
    // Also stops on an empty list, where ListPos is 1 and ListCount 0.
    if (list.ListPos >= list.ListCount) return;
    if (list.SelRow < kWindowSlots) {
        ++list.SelRow;
        ++list.ListPos;
        RemoveMarker(list.SelRow - 1);
        DrawMarker(list.SelRow);
    } else {
        ScrollWindow(Direction::Down);
    }
}

void ScrollWindow(Direction direction) {
    ListState& list = List();
    auto& w = list.ListWindow;
    pc::TextFile f;
    if (direction == Direction::Down) {
        // With ListPos 7, seven lines are skipped and entry 8 is read.
        OpenListAt(f, list.ListPos);
        for (int slot = 1; slot < kWindowSlots; ++slot) w[slot] = w[slot + 1];
        w[kWindowSlots] = EntryOf(pc::ReadLine(f));
        ++list.ListPos;
        pc::Close(f);
        DrawWindow();
        DrawMarker(kWindowSlots);
    } else {
        // With ListPos 5 in slot 1, three lines are skipped and entry 4 is read. MoveUp has ruled
        // out ListPos 1, so the skip is not negative.
        OpenListAt(f, list.ListPos - 2);
        // Runs from the bottom so that each entry is copied before it is overwritten.
        for (int slot = kWindowSlots; slot > 1; --slot) w[slot] = w[slot - 1];
        w[1] = EntryOf(pc::ReadLine(f));
        --list.ListPos;
        pc::Close(f);
        DrawWindow();
        DrawMarker(1);
    }
}

}  // namespace viewer
