// The generator's entry point.
#pragma once

namespace appgen {

void AppgenMain();

}  // namespace appgen
