// The application file: the whole application (General Info and one kind's answers) as a
// code page 437 text file named after the kind and the applicant's handle abbreviation.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "appgen/forms.h"

namespace appgen {

// The 76 characters a handle abbreviation may hold, the ones DOS takes in a file name less
// the apostrophe and the grave accent.
inline constexpr std::string_view kFileNameChars =
    "!#$%&()-0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ^_abcdefghijklmnopqrstuvwxyz{}~";
bool IsFileNameChar(uint8_t c);

// Today's date as MM/DD/YY.
std::string FormatDate();

// The file's bytes for a kind's form: header, General Info block, two empty lines, the kind's
// block, every line ended by CR LF.
std::string ApplicationText(const ApplicationForm& form, const ApplicationForm& general,
                            std::string_view date);

// Asks "Save Data [Y/N]?" and on Y writes the application file, after making sure the
// abbreviation is usable. saved is true only once the file is complete under its name; when
// it cannot be written the applicant is told, and every answer stays for a later try.
void SaveApplication(ApplicationForm& form, ApplicationForm& general);

}  // namespace appgen
