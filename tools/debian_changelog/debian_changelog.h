// The Debian changelog of the package, made from the release notes (CHANGELOG.md), so that the
// notes are written once.
#pragma once
#include <string>
#include <string_view>

namespace debchangelog {

// One entry for each "## VERSION (YYYY-MM-DD)" section of the notes, newest first as they
// stand: a paragraph becomes a change ("  * "), a "### Heading" a change of its own with the
// items under it ("    - "), every line wrapped to 78 columns and backquotes dropped; the
// entry is signed by the maintainer ("Name <address>") on its date. Text before the first
// section is left out. Gives false with a message naming the line on a section heading
// without a version and a real date, or on notes without any section.
bool Convert(std::string_view notes, std::string_view package, std::string_view maintainer, std::string& changelog,
             std::string& error);

}  // namespace debchangelog
