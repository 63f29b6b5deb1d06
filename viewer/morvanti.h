// The viewer's entry point.
#pragma once

namespace viewer {

void MorvantiMain();

}  // namespace viewer
