// The terminal: the machine's screen drawn in the alternate screen in the colours the
// terminal says it has and code page 437 glyphs as UTF-8, keys read raw, the terminal given
// back as it was at every end.
#pragma once
#include <string>

#include "platform/frontends/terminal/screen_writer.h"
#include "platform/frontends/terminal/terminal_caps.h"
#include "platform/machine/machine.h"
#include "platform/pack/start_place.h"
#include "platform/program.h"

namespace pc::frontends {

// Needs standard input and output to be a terminal; gives the exit status. The program runs in
// the place given.
int RunTerminal(const std::string& name, ProgramMain main, const StartPlace& place);

// The text screen as lines for the normal screen buffer, in its colours (the plain light grey
// on black in the terminal's own colours), blank rows at the end and blanks at the ends of
// rows left out.
std::string FinalScreenText(const machine::Machine& m, const TerminalCaps& caps = AnsiCaps(ColourDepth::Direct));

}  // namespace pc::frontends
