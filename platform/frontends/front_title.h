// The title the window and the terminal show: the program, its pack, and the file of the pack
// on the screen with its SAUCE title and author, e.g.
// "morvanti — zento-07.zip — CITY.ZEN — Night City by Fenrik". Built with every control
// character removed, so that no name can end a terminal's title sequence early.
#pragma once
#include <string>
#include <string_view>

#include "platform/machine/machine.h"

namespace pc::frontends {

// A host name as UTF-8 for a title: bytes that are no UTF-8 become U+FFFD; C0 and C1 controls
// and DEL are left out.
std::string TitleTextOfHostName(std::string_view name);
// SAUCE text in code page 437 as UTF-8, control bytes left out, trailing blanks trimmed.
std::string TitleTextOfCp437(std::string_view text);

std::string FrontTitle(std::string_view program, std::string_view pack, const machine::ShownFile& shown);

// The title of the machine's program now; `changes` is the count it was built at, so that a
// front end sets its title only when that count moves on.
class TitleWatch {
public:
    TitleWatch(std::string program, std::string pack) : program_(std::move(program)), pack_(std::move(pack)) {}
    // True (and the title) when what is shown changed since the last call that gave true.
    bool Changed(machine::Machine& m, std::string& title);
    std::string Now(machine::Machine& m) const;

private:
    std::string program_, pack_;
    uint64_t seen_ = UINT64_MAX;
};

}  // namespace pc::frontends
