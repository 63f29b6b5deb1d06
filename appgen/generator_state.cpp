/*
 * Holds the program's single state record and hands out references to it. They stay valid across
 * ResetGenerator, which assigns new values to the same object.
 */
#include "appgen/generator_state.h"

namespace appgen {

namespace {
GeneratorState state;
}

GeneratorState& Generator() { return state; }

void ResetGenerator() { state = GeneratorState{}; }

}  // namespace appgen
