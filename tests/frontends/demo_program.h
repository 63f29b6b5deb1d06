// A small program for the front ends' end-to-end tests and the CPU benchmark: it draws every
// glyph in colour, shows the keys it reads, and on keys switches to a graphics mode, plays
// tones, fades, computes without a rest, runs an outside program or ends with a run-time error.
#pragma once

namespace demo {

void FrontEndDemoMain();

}  // namespace demo
