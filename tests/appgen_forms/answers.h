// The answers of the expected application files in tests/appgen_forms/expected/: General Info
// and one set for each kind, one entry per question, one text per answer line.
#pragma once
#include <string>
#include <vector>

#include "appgen/forms.h"

namespace answers {

using Lines = std::vector<std::string>;
using Form = std::vector<Lines>;

inline const Form kGeneral = {
    {"Jana Dvorak"}, {"Jadeite"}, {"jdx"}, {""}, {"Pixel Foundry", "Night Owls"}, {"04/12/76"},
    {"12 Harbour Lane"}, {"Port Ellis"}, {"ME"}, {"Student"}, {"207-555-0143"}, {"14400 v.32bis"},
    {"9"}, {"5"}, {"Yes"}, {"The Lighthouse"}, {"207-555-0198"},
};

// Indexed by form: 1 ANSI artist to 5 distribution site.
inline const Form kKinds[6] = {
    {},
    {{"Two years of art class at Ellis High"}, {"About four hours"}, {"Single paged"}, {"Still Life"},
     {"Three years"}, {"Comics and my own head"}, {"An editor I wrote myself"}, {"Intermediate"}},
    {{"None"}, {"A weekend"}, {"Animated"}, {"Since 1992"}, {"Yer Head, mostly"},
     {"A paint program of my own"}, {"Novice"}},
    {{"C, Pascal and 8086 assembler"},
     {"The club C compiler, a Pascal compiler and a macro assembler under DOS"},  // 70 characters
     {"MS-DOS", "a little Unix"},
     {"A paint program, a door game,", "and a file lister"},
     {"6"},
     {"10 to 15"},
     {"Full source of my libraries", ""},
     {"Yes"},
     {"Text mode effects,", "music players,", "installers,", "pack viewers", "and a bit of art"}},
    {{"12"}, {"Yes, twice a week"}, {"Yes"}},
    {{"OPENDOOR"}, {"Our own board software"}, {"4"}, {"28800 v.34"}, {"Art and demos"},
     {"Pixel Foundry", "Night Owls", ""}, {"1.2 GB"}, {"40%"}},
};

// The date the expected files carry, 7 March 1994.
inline constexpr const char* kDate = "03/07/94";

inline void Fill(appgen::ApplicationForm& form, const Form& answers) {
    for (size_t q = 0; q < answers.size(); ++q)
        for (size_t k = 0; k < answers[q].size(); ++k) form.questions[q].answers[k] = answers[q][k];
}

// The keys that type a form's answers in the editor: each line, then Enter, which goes to the
// next line, the next question, and after the last line of the last question ends the form.
inline std::string Typing(const Form& answers) {
    std::string keys;
    for (const Lines& question : answers)
        for (const std::string& line : question) keys += line + "\r";
    return keys;
}

}  // namespace answers
