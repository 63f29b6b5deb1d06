// The generator's entry point.
#pragma once

namespace appgen {

// The name and version the generator's screens, credit line and application files show.
constexpr char kTitle[] = "ZENTO Application Generator v2.1";

void AppgenMain();

}  // namespace appgen
