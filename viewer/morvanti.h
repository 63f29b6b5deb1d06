// The viewer's entry point.
#pragma once

namespace viewer {

// The name and version the viewer's banner shows.
constexpr char kTitle[] = "MORVANTI v2.0";

void MorvantiMain();

}  // namespace viewer
