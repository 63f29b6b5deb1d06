// The piece a front end asks for, and the program's word when it stands complete: both go
// through the machine's hooks, which only such a front end sets.
#include "platform/machine/machine.h"
#include "platform/piece.h"

namespace pc {

std::string PieceName() { return machine::TheMachine().config.pieceName; }

void PieceShown(std::span<const uint8_t> rowsAbove) {
    machine::Machine& m = machine::TheMachine();
    machine::CheckEnd(m);
    if (m.hooks.pieceShown) m.hooks.pieceShown(rowsAbove);
}

void PieceDescribed(const PieceFacts& facts) {
    machine::Machine& m = machine::TheMachine();
    if (m.hooks.pieceDescribed) m.hooks.pieceDescribed(facts);
}

void PieceRefused(std::string_view reason) {
    machine::Machine& m = machine::TheMachine();
    machine::CheckEnd(m);
    if (m.hooks.pieceRefused) m.hooks.pieceRefused(reason);
}

}  // namespace pc
