// The art file list: the list file "ZENTO.TMP", the seven entries in view, the marker.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace viewer {

constexpr int kWindowSlots = 7;
constexpr const char* kListFileName = "ZENTO.TMP";

struct ListState {
    int16_t ListCount = 0;
    std::array<std::string, kWindowSlots + 1> ListWindow{};  // slots 1..7; empty means no entry
    int16_t ListPos = 1;
    int16_t SelRow = 1;
};

ListState& List();

std::string PadRight(const std::string& s, size_t width);
std::string StripBlanks(const std::string& s);

void BuildList();
void LoadWindow();
void DrawWindow();
void DrawMarker(int slot);
void MoveUp();
void MoveDown();
enum class Direction { Down, Up };
void ScrollWindow(Direction direction);

}  // namespace viewer
