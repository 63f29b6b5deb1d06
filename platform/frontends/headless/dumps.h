// What the harness writes of the machine: the text screen, its attributes, a screenshot.
#pragma once
#include <cstdio>
#include <string>

#include "platform/machine/machine.h"
#include "platform/machine/screen_render.h"

namespace pc::headless {

std::string TextDump(const machine::Machine& m);  // 25 lines of 80 UTF-8 characters
std::string AttrDump(const machine::Machine& m);  // 25 lines of 160 hex digits
bool WritePng(const std::string& path, const machine::Picture& picture, std::string& error);
bool WriteFile(const std::string& path, const std::string& contents, std::string& error);
// Creates or empties a file for writing, closed on exec; null with a message on failure.
FILE* OpenOutput(const std::string& path, std::string& error);

}  // namespace pc::headless
