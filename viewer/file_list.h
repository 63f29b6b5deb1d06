// The art file list: the list file "ZENTO.TMP", the seven entries in view, the marker.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace viewer {

constexpr int kWindowSlots = 7;
constexpr const char* kListFileName = "ZENTO.TMP";

// The count and the position are 32-bit: a directory can hold more than 32767 art files, and
// nothing stored or shown depends on a narrower count.
struct ListState {
    int32_t ListCount = 0;
    std::array<std::string, kWindowSlots + 1> ListWindow{};  // slots 1..7; empty means no entry
    int32_t ListPos = 1;
    int16_t SelRow = 1;
    bool listFileMade = false;     // the list file is there and ours to delete
    bool removalArranged = false;  // the exit chain deletes it at any end of the run
};

ListState& List();

std::string PadRight(const std::string& s, size_t width);
std::string StripBlanks(const std::string& s);

// The extension mask a run starts with: "ZEN" for a program started in its pack's directory.
// A pack named on the command line with nothing the ZEN mask lists starts on its own kind:
// the first of ANS, ASC, NFO, DIZ, TXT and ICE (iCE colour art) that lists something.
std::string StartMask();

void BuildList();
// The shut-down deleted the list file itself.
void ListFileDeleted();
void LoadWindow();
void DrawWindow();
void DrawMarker(int slot);
void MoveUp();
void MoveDown();
enum class Direction { Down, Up };
void ScrollWindow(Direction direction);

}  // namespace viewer
