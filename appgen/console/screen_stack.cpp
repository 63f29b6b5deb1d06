/*
 * Saves and restores whole text screens with their cursor positions. Take and PutBack do the
 * copying for both the single slot and the stack. They look up screenMemory on every call, so
 * ChooseScreenMemory belongs before the first save: a change between a save and its restore would
 * put the copy into the other segment.
 */
#include "appgen/console/screen_stack.h"

#include <new>

#include "appgen/console/console_state.h"
#include "platform/console.h"
#include "platform/program.h"
#include "platform/video.h"

namespace appgen {

namespace {

constexpr int kHeapOverflow = 203;

void Take(SavedScreen& into) {
    const FarAddress at = Console().screens.screenMemory;
    into.cells.reset(new (std::nothrow) std::array<uint8_t, kTextScreenBytes>);
    if (!into.cells) pc::RunError(kHeapOverflow);
    pc::MoveFromMemory(at.segment, at.offset, into.cells->data(), kTextScreenBytes);
    into.column = static_cast<uint8_t>(pc::WhereX());
    into.row = static_cast<uint8_t>(pc::WhereY());
}

void PutBack(SavedScreen& from) {
    const FarAddress at = Console().screens.screenMemory;
    pc::MoveToMemory(at.segment, at.offset, from.cells->data(), kTextScreenBytes);
    // Freeing the copy also marks it as used up, which is how a second RestoreScreen finds nothing
    // to do.
    from.cells.reset();
}

}  // namespace

void ChooseScreenMemory() {
    uint16_t crtc = pc::PeekWord(pc::kBiosDataSegment, pc::kBiosCrtcPort);
    Console().screens.screenMemory = {crtc == 0x3D4 ? kColourTextSegment : kMonoTextSegment, 0};
}

void SaveScreen() { Take(Console().screens.slot); }

void RestoreScreen() {
    SavedScreen& slot = Console().screens.slot;
    if (!slot.cells) return;
    PutBack(slot);
    pc::GotoXY(slot.column, slot.row - 1);
}

void PushScreen() {
    ScreenStack& stack = Console().screens.stack;
    if (stack.depth >= kScreenStackSize) return;
    // Entry depth + 1 sits at index depth, so the copy is taken before the count goes up.
    Take(stack.entries[stack.depth]);
    ++stack.depth;
}

void PopScreen() {
    ScreenStack& stack = Console().screens.stack;
    if (stack.depth == 0) return;
    SavedScreen& top = stack.entries[stack.depth - 1];
    PutBack(top);
    pc::GotoXY(top.column, top.row);
    --stack.depth;
}

}  // namespace appgen
