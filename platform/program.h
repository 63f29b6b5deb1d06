// How a program ends: the exit chain, Halt and the run-time error report. And the event log
// through which the harness sees what the program did.
#pragma once
#include <functional>
#include <string_view>

namespace pc {

// Exit actions run at every end of the program (normal end, run-time error, window closed,
// signal), newest first.
void AddExitAction(std::function<void()> action);

[[noreturn]] void Halt(int exitCode);
// Writes "Runtime error NNN at SSSS:OOOO." at the cursor and ends with exit code NNN.
// The file and line of the call stand for its address. (The builtins rather than
// std::source_location: clang 14, the fuzzing compiler, has no source_location with libstdc++.)
[[noreturn]] void RunError(int code, const char* file = __builtin_FILE(), unsigned line = __builtin_LINE());

// One line of the event log: kind and details.
void LogEvent(std::string_view kind, std::string_view details);

// A program's entry point; returning ends the program with exit code 0.
using ProgramMain = void (*)();

}  // namespace pc
