// The generator's fifteen crunched screens, each a stream of its exact byte count.
#pragma once
#include "appgen/console/crunched_format.h"

namespace appgen::screens {
using appgen::Crunched;
extern const Crunched kTitle, kMenu, kGoodbye, kFormScreen, kDialogBox;
extern const Crunched kIntroPages[5];      // ANSI artist, VGA artist, programmer, courier, distribution site
extern const Crunched kThankYouLetters[5]; // same order
}
