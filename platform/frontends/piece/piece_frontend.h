// The piece front end: one file of art shown by the program headless on the virtual clock, and
// handed out instead of shown: as a PNG file, or as text with SGR colours on standard output.
// It opens no window and no sound device and needs neither a display nor a terminal.
#pragma once
#include <optional>
#include <string>

#include "platform/frontends/piece/shown_piece.h"
#include "platform/piece.h"
#include "platform/program.h"

namespace pc::frontends {

enum class PieceOutput { Png, Print };
// Whether --print colours its text: only on a terminal, always (for TERM), or never.
enum class PieceColours { Auto, Always, Never };

// The zlib level of the PNG: the level where a larger one stops paying (see the benchmark).
constexpr int kPiecePngLevel = 3;

struct PieceRequest {
    PieceOutput output = PieceOutput::Png;
    std::string piece;  // the file shown
    std::string out;    // the PNG file written
    PieceColours colours = PieceColours::Auto;
    int pngLevel = kPiecePngLevel;
};

// What one run of the program made of its piece: the piece complete, or the reason it gives
// for refusing it, or neither (the run ended otherwise, with `status`); its SAUCE fields.
struct PieceOutcome {
    std::optional<ShownPiece> shown;
    std::optional<std::string> refused;
    std::optional<PieceFacts> facts;
    int status = 0;
};

// The config of a machine that shows one piece headless: config on the virtual clock, without
// sound.
machine::MachineConfig HeadlessPieceConfig(machine::MachineConfig config);

// Runs `main` on the machine the caller reset with a HeadlessPieceConfig, asked for the piece
// of DOS name m.config.pieceName of its current directory or pack. The caller drops the
// machine; until then the DOS file services still show its pack.
PieceOutcome ShowPieceHeadless(ProgramMain main, machine::Machine& m);

// Shows the piece with `main` and writes it out; gives the exit status (0, or 1 with one line
// on standard error after the program's name).
int RunPiece(const std::string& name, ProgramMain main, const PieceRequest& request);

}  // namespace pc::frontends
