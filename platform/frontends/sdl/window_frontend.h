// The window: the machine's screen drawn by SDL on the main thread, its sound on an SDL audio
// device, the program on a thread of its own.
#pragma once
#include <string>

#include "platform/pack/start_place.h"
#include "platform/program.h"

namespace pc::frontends {

// Gives -1, with the reason in whyNot, when no window can be opened (nothing has run then);
// otherwise the program's exit status. The program runs in the place given.
int RunWindow(const std::string& name, ProgramMain main, const StartPlace& place, std::string& whyNot);

}  // namespace pc::frontends
