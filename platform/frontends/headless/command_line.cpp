/*
 * Turns pcrun's arguments into one headless run and its exit status. The arguments are read from
 * left to right, each option's function in the kOptions table storing its value in one shared
 * CommandLine, until an argument that is no option names the program. Then the help or the version
 * is printed, or the named program is looked up in the caller's list and handed with the collected
 * options to RunHeadless. The usage is printed from the table that parsing uses, so a new entry
 * shows up in both. A refusal travels up as text in why and is printed in one place, before a run
 * starts.
 */
#include "platform/frontends/headless/command_line.h"

#include <chrono>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/frontend.h"
#include "platform/frontends/headless/harness.h"
#include "platform/frontends/headless/script.h"
#include "platform/frontends/message_text.h"

namespace pc::headless {

using namespace pc::machine;

namespace {

// An argument of the command line as a message shows it.
std::string Named(const std::string& text) { return frontends::QuotedName(text); }

// What the command line asks for.
struct CommandLine {
    // Anything but Run stops the parsing right after the option that set it, so later arguments
    // are not even checked.
    enum class Action { Run, Help, Version } action = Action::Run;
    HarnessOptions options;
    std::string program;
    // Tells no program at all from an empty argument, which counts as a program's name and is then
    // refused as unknown.
    bool programNamed = false;
};

// Takes an option's value ("" for an option without one) into the command line; false when the
// value is not one, with a message of its own in why or else the option's own.
using Take = bool (*)(const std::string& value, CommandLine& line, std::string& why);

// One row of the option table. A non-null value makes TakeOption consume the next argument. The
// text in needs may be null only when take cannot fail, since it is put into the message of a
// refusal.
struct Option {
    const char* name;
    const char* alias;  // a second name, or null
    const char* value;  // the value's name in the usage; null for an option without one
    const char* needs;  // what the value must be, for the message that refuses it
    const char* help;   // its text in the usage, wrapped there
    Take take;
};

// Leaves into untouched when the text is refused. The cast is not checked, so most has to be a
// value that T can hold, as 255 is for the int of a DOS error.
template <typename T>
bool Number(const std::string& text, uint64_t least, uint64_t most, T& into) {
    uint64_t value = 0;
    if (!ParseDecimal(text, least, most, value)) return false;
    into = static_cast<T>(value);
    return true;
}

constexpr uint64_t kMostInt64 = INT64_MAX;

// The field is a template argument because Take is a plain function pointer and can carry no
// state. Every text is accepted, and an option given twice keeps the later value.
template <std::string HarnessOptions::*Field>
bool TakeText(const std::string& value, CommandLine& line, std::string&) {
    line.options.*Field = value;
    return true;
}

// An option that takes a device out of the machine.
template <bool HarnessOptions::*Field>
bool TakeAbsence(const std::string&, CommandLine& line, std::string&) {
    line.options.*Field = false;
    return true;
}

// An option that asks for something else than a run.
template <CommandLine::Action Action>
bool TakeAction(const std::string&, CommandLine& line, std::string&) {
    line.action = Action;
    return true;
}

// Y-M-D: a year of four digits within the years a DOS date holds, a month and a day of one or
// two digits, together a day of the calendar. The day of the week comes with it, as DOS gives it.
bool TakeDate(const std::string& text, CommandLine& line, std::string&) {
    std::string_view v = text;
    size_t first = v.find('-');
    // Without a first dash the second search is skipped: npos + 1 would wrap to 0 and start over
    // from the beginning.
    size_t second = first == std::string_view::npos ? first : v.find('-', first + 1);
    // In 1994-3-17 the dashes are at 4 and 6 and the size is 9, so the month has 6 - 4 - 1 = 1
    // digit and the day 9 - 6 - 1 = 2. The tests for a missing dash come before the subtractions
    // that need both positions.
    if (first != 4 || second == std::string_view::npos || second - first - 1 > 2 || v.size() - second - 1 > 2)
        return false;
    uint64_t year = 0, month = 0, day = 0;
    if (!ParseDecimal(v.substr(0, first), 1980, 2107, year) ||
        !ParseDecimal(v.substr(first + 1, second - first - 1), 1, 12, month) ||
        !ParseDecimal(v.substr(second + 1), 1, 31, day))
        return false;
    std::chrono::year_month_day date{std::chrono::year(static_cast<int>(year)),
                                     std::chrono::month(static_cast<unsigned>(month)),
                                     std::chrono::day(static_cast<unsigned>(day))};
    // The ranges above let 1995-2-29 through; this refuses it. It has to come before the
    // conversion to sys_days, which would turn that date into March 1 and give the weekday of
    // another day.
    if (!date.ok()) return false;
    // Counts from 0 for Sunday to 6 for Saturday; 1980-01-01, a Tuesday, gives 2.
    auto weekday = std::chrono::weekday(std::chrono::sys_days(date)).c_encoding();
    line.options.base.fixedDate = {static_cast<uint16_t>(year), static_cast<uint8_t>(month),
                                   static_cast<uint8_t>(day), static_cast<uint8_t>(weekday)};
    return true;
}

// A name's position is its index into failNth and error of the fault plan, so reordering the names
// would move a fault to another kind of operation.
constexpr const char* kFileOpNames[kFileOpKinds] = {"create", "write", "close", "open", "read", "delete"};

// KIND:N or KIND:N:ERROR into the machine's fault plan.
bool TakeFileFault(const std::string& text, CommandLine& line, std::string& why) {
    FileFaults& faults = line.options.base.fileFaults;
    size_t colon = text.find(':');
    // Without a colon this is the whole text, so a bare "write" still matches a kind; the test for
    // npos below is what refuses it.
    std::string kind = text.substr(0, colon);
    size_t k = 0;
    while (k < kFileOpKinds && kind != kFileOpNames[k]) ++k;
    if (k == kFileOpKinds || colon == std::string::npos) {
        why = "option --fail-file-op needs KIND:N with KIND one of create, write, close, open, read, delete, not " +
              Named(text);
        return false;
    }
    // For write:3:101 the kind is found at k = 1, rest is "3:101" and second is 1, which gives nth
    // 3 and error 101. For write:3 there is no second colon and error stays 0.
    std::string rest = text.substr(colon + 1);
    size_t second = rest.find(':');
    uint64_t nth = 0;
    // 0 stands for no error given; it cannot be asked for, as the range below starts at 1.
    int error = 0;
    if (!Number(rest.substr(0, second), 1, kMostInt64, nth)) {
        why = "option --fail-file-op needs a count from 1 after the kind, not " + Named(text);
        return false;
    }
    if (second != std::string::npos && !Number(rest.substr(second + 1), 1, 255, error)) {
        why = "option --fail-file-op needs a DOS error from 1 to 255 after the count, not " + Named(text);
        return false;
    }
    // Counts start at 1, so a value other than 0 means that an earlier option has already taken
    // this kind.
    if (faults.failNth[k] != 0) {
        why = std::string("option --fail-file-op names ") + kFileOpNames[k] + " twice";
        return false;
    }
    // Stored only after every check, so a refused option leaves the plan as it was.
    faults.failNth[k] = nth;
    faults.error[k] = error;
    return true;
}

// Every option pcrun takes, in the order its usage lists them.
const Option kOptions[] = {
    {"-C", nullptr, "DIR", "a directory",
     "run the program with DIR as its current directory (default: the current one)",
     TakeText<&HarnessOptions::directory>},
    {"-k", nullptr, "SCRIPT", "a script", "keyboard script (below); several -k are joined in order",
     [](const std::string& v, CommandLine& c, std::string&) {
         // The blank keeps the scripts apart as tokens: F1 and then Esc become "F1 Esc", not one
         // unknown word.
         c.options.script += c.options.script.empty() ? v : " " + v;
         return true;
     }},
    {"--text", nullptr, "FILE", "a file",
     "at the end: the text screen, 25 lines of 80 UTF-8 characters (code page 437 glyphs)",
     TakeText<&HarnessOptions::textFile>},
    {"--attr", nullptr, "FILE", "a file", "at the end: the attribute bytes, 25 lines of 160 hex digits",
     TakeText<&HarnessOptions::attrFile>},
    {"--png", nullptr, "FILE", "a file", "at the end: a screenshot", TakeText<&HarnessOptions::pngFile>},
    {"--log", nullptr, "FILE", "a file", "event log, one event a line, each starting with its virtual time in ms",
     TakeText<&HarnessOptions::logFile>},
    {"--wav", nullptr, "FILE", "a file", "at the end: the sound of the whole run, 16-bit mono",
     TakeText<&HarnessOptions::wavFile>},
    {"--no-vesa", nullptr, nullptr, nullptr, "a VGA card without the VBE", TakeAbsence<&HarnessOptions::hasVesa>},
    {"--no-adlib", nullptr, nullptr, nullptr, "no FM card", TakeAbsence<&HarnessOptions::hasAdlib>},
    {"--no-audio", nullptr, nullptr, nullptr, "no sound device at all (and no FM card)",
     [](const std::string&, CommandLine& c, std::string&) {
         // Nothing sets either field back to true, so the order relative to --no-adlib does not
         // matter.
         c.options.hasAudio = c.options.hasAdlib = false;
         return true;
     }},
    {"--limit", nullptr, "MS", "a number of milliseconds", "end the run after MS virtual ms",
     [](const std::string& v, CommandLine& c, std::string&) { return Number(v, 0, kMostInt64, c.options.limitMs); }},
    {"--date", nullptr, "Y-M-D", "a date YYYY-MM-DD from 1980-01-01 to 2107-12-31",
     "the date the programs see, a day from 1980-01-01 to 2107-12-31 (default: today)", TakeDate},
    {"--vram", nullptr, "KB", "a number of KiB from 256 to 1024",
     "video memory of the VBE card, 256 to 1024 (default 1024; 512 lacks mode 105h)",
     [](const std::string& v, CommandLine& c, std::string&) {
         // The same bounds are written out in the two texts above, which have to follow a change
         // here.
         return Number(v, 256, 1024, c.options.base.videoMemoryKb);
     }},
    {"--watchdog", nullptr, "S", "a number of seconds (0 for none)",
     "end the run after S seconds of real time, with a line on standard error (default 180; 0 for none); a run "
     "that does not end 5 s later is stopped",
     [](const std::string& v, CommandLine& c, std::string&) {
         // 0 is let through on purpose: the overseer sets a deadline only for a number above 0.
         return Number(v, 0, kMostInt64, c.options.watchdogSeconds);
     }},
    {"--fail-file-op", nullptr, "KIND:N[:ERROR]", "KIND:N",
     "the N-th DOS file operation of KIND (create, write, close, open, read or delete, counted from 1 over the "
     "run) fails with ERROR, else with the error a failing disk gives: create 5, write 101, close 101 (100 for a "
     "file read), open 2, read 100, delete 5; once per kind, several kinds may be given",
     TakeFileFault},
    {"--disk-full-after", nullptr, "BYTES", "a number of bytes",
     "the disk is full once BYTES were written in all: the write that crosses the line writes what fits and "
     "fails with error 101, as does every write after it",
     [](const std::string& v, CommandLine& c, std::string&) {
         return Number(v, 0, kMostInt64, c.options.base.fileFaults.diskFullAfterBytes);
     }},
    {"-h", "--help", nullptr, nullptr, "this summary", TakeAction<CommandLine::Action::Help>},
    {"--version", nullptr, nullptr, nullptr, "the version", TakeAction<CommandLine::Action::Version>},
};

// Compares the whole argument, so neither a shortened name nor a joined form such as --limit=500
// is found. The alias is tested for null before it is compared, because a string_view cannot be
// compared with a null pointer. Gives null for an unknown name.
const Option* FindOption(std::string_view name) {
    for (const Option& o : kOptions)
        if (name == o.name || (o.alias && name == o.alias)) return &o;
    return nullptr;
}

// The option at argv[i], with its value (i moves past it); false with a message.
bool TakeOption(int argc, char** argv, int& i, CommandLine& line, std::string& why) {
    std::string name = argv[i];
    const Option* option = FindOption(name);
    if (!option) {
        why = "unknown option " + Named(name);
        return false;
    }
    std::string value;
    if (option->value) {
        if (i + 1 >= argc) {
            why = "option " + name + " needs " + option->needs;
            return false;
        }
        // The next argument is the value whatever it looks like, so --text --png writes to a file
        // named --png. Moving i here, through the reference, keeps the caller's loop from reading
        // the value as an option.
        value = argv[++i];
    }
    if (option->take(value, line, why)) return true;
    // The general message is built only when take left none of its own, as TakeFileFault does for
    // its finer cases.
    if (why.empty()) why = "option " + name + " needs " + option->needs + ", not " + Named(value);
    return false;
}

// The first argument that is no option: the program to run; every argument after it is the
// program's own (its pack or directory), options or not.
void TakeProgram(int argc, char** argv, int i, CommandLine& line) {
    line.program = argv[i];
    line.programNamed = true;
    // When the program's name is the last argument the range is empty and the program gets no
    // arguments.
    line.options.arguments.assign(argv + i + 1, argv + argc);
}

// With --vram 512 prog --help, i starts at 1, TakeOption moves it to 2, the loop goes on to 3 and
// finds prog; the --help after it belongs to prog. True without a named program is a valid result,
// which PcrunMain has to check for.
bool ParseCommandLine(int argc, char** argv, CommandLine& line, std::string& why) {
    for (int i = 1; i < argc && line.action == CommandLine::Action::Run; ++i) {
        std::string arg = argv[i];
        // A lone "-" counts as an option and is refused as unknown.
        if (arg.empty() || arg[0] != '-') {
            TakeProgram(argc, argv, i, line);
            return true;
        }
        if (!TakeOption(argc, argv, i, line, why)) return false;
    }
    return true;
}

// --- the usage ---------------------------------------------------------------------------------

constexpr size_t kUsageWidth = 80;
constexpr size_t kHelpColumn = 16;

// Takes the stream because the help goes to standard output, while a missing program puts this
// line on standard error.
void PrintSynopsis(std::ostream& out, const std::vector<ProgramEntry>& programs) {
    out << "usage: pcrun [options] ";
    for (size_t i = 0; i < programs.size(); ++i)
        out << (i ? " | " : "") << programs[i].name << " [" << programs[i].place.name << "]";
    out << "\n";
}

// The option's names and value, then its text in words wrapped at the usage's width, every
// line of it from the help column on (the first on a line of its own when the names reach it).
void PrintOption(std::ostream& out, const Option& o) {
    std::string line = std::string("  ") + o.name;
    if (o.alias) line.append(", ").append(o.alias);
    if (o.value) line.append(" ").append(o.value);
    // The 2 keeps at least two blanks between the names and the text. "  --watchdog S" has 14
    // characters and just fits; anything longer gets a line of its own.
    if (line.size() + 2 > kHelpColumn) {
        out << line << "\n";
        line.clear();
    }
    // Pads the names up to the help column, or makes a blank margin when they were already
    // written.
    line.resize(kHelpColumn, ' ');
    std::istringstream words(o.help);
    bool lineEmpty = true;
    for (std::string word; words >> word;) {
        // The 1 is the blank before the word. A line without words is never broken, so a word
        // wider than the space is written too long instead of leaving a blank line before it.
        if (!lineEmpty && line.size() + 1 + word.size() > kUsageWidth) {
            out << line << "\n";
            line.assign(kHelpColumn, ' ');
            lineEmpty = true;
        }
        line.append(lineEmpty ? "" : " ").append(word);
        lineEmpty = false;
    }
    // The loop writes a line only when the next word does not fit, so the last one is still
    // waiting here.
    out << line << "\n";
}

// Printed as it stands, so its line breaks are set by hand. The 5000 ms and the status 124 repeat
// kIdleEndNs and kEndedStatus of the harness and have to change with them.
constexpr const char* kScriptHelp =
    "script tokens, separated by blanks:\n"
    "  F1..F12 Up Down Left Right Home End PgUp PgDn Ins Del Enter Esc Tab ShiftTab\n"
    "  Backspace Space Ctrl+A..Ctrl+Z Alt+A..Alt+Z Alt+]\n"
    "  \"text\"        types each character\n"
    "  char:N        the character N        scan:N   an extended key: 0, then N\n"
    "  a single character other than a blank or a quote types itself (N, y, 5, ?)\n"
    "  snap:NAME     write NAME.txt, NAME.attr and NAME.png (beside --text's file, or\n"
    "                in the current directory)\n"
    "  +N            let N virtual ms pass before the next token\n"
    "  A key is typed, and a snap taken, when the program next finds the keyboard\n"
    "  empty (a test for a waiting key that answers no, or a key read that has to\n"
    "  wait), so each sees every earlier key handled. After +N, a key is typed at\n"
    "  that moment whatever the program is doing (type-ahead); the token after it\n"
    "  still waits for the first empty keyboard after it, which comes only once the\n"
    "  program has read that key.\n"
    "end: when the script is used up and the program has found the keyboard empty\n"
    "for 5000 virtual ms in a row, the run ends. Exit status: the program's own exit\n"
    "code when it ended by itself; 124 when the run was ended; 2 for a usage error\n"
    "(unknown token or option, named in the message; before the run, an output file\n"
    "or snap whose directory is missing or cannot be written, named with its\n"
    "option); the program's own line and status (2 or 1) when its PACK or DIR cannot\n"
    "be used. SIGINT, SIGTERM and SIGHUP end the run as a closed window does (the\n"
    "exit chain runs), with the status 128 + the signal's number; a second one ends\n"
    "pcrun at once.\n";

void PrintHelp(std::ostream& out, const std::vector<ProgramEntry>& programs) {
    PrintSynopsis(out, programs);
    out << "Runs the program on a virtual clock without a display: a keyboard script in,\n"
           "screens, sound and an event log out. What follows the program's name is its own:\n"
           "the pack morvanti shows (a directory or an archive), the directory appgen writes\n"
           "to; a relative one is taken from -C's directory, by default that directory itself.\n";
    for (const Option& o : kOptions) PrintOption(out, o);
    out << kScriptHelp << "The whole interface: man pcrun\n";
}

// --- the run -------------------------------------------------------------------------------------

int Refuse(const std::string& why) {
    std::cerr << "pcrun: " << why << "\n";
    return kUsageStatus;
}

// RunHeadless can return the program's own status together with an error, for example when the
// program ended with 0 but its screenshot could not be written. That run then exits with 1, while
// a status such as 124 is kept.
int Run(const HarnessOptions& options, ProgramMain main) {
    std::string error;
    int status = RunHeadless(options, main, error);
    if (!error.empty()) {
        std::cerr << "pcrun: " << error << "\n";
        if (status == 0) status = 1;
    }
    return status;
}

}  // namespace

int PcrunMain(int argc, char** argv, const std::vector<ProgramEntry>& programs, const char* version) {
    pc::machine::IgnoreFileSizeSignal();
    CommandLine line;
    std::string why;
    if (!ParseCommandLine(argc, argv, line, why)) return Refuse(why);
    // Help and version are answered before the test for a program, since neither needs one.
    if (line.action == CommandLine::Action::Help) {
        PrintHelp(std::cout, programs);
        return 0;
    }
    if (line.action == CommandLine::Action::Version) {
        // The version may be null, which must not reach the stream; the blank before it is then
        // left out too.
        std::cout << "pcrun" << (version ? " " : "") << (version ? version : "") << "\n" << kCopyrightNotice;
        return 0;
    }
    if (!line.programNamed) {
        PrintSynopsis(std::cerr, programs);
        std::cerr << "pcrun --help: the options and the script\n";
        return kUsageStatus;
    }
    for (const ProgramEntry& p : programs) {
        if (line.program != p.name) continue;
        // The place tells RunHeadless how to open the program's argument, and the name goes in
        // front of its messages. Both come from the entry, so they have to be set before Run.
        line.options.place = p.place;
        line.options.programName = p.name;
        return Run(line.options, p.main);
    }
    return Refuse("unknown program " + Named(line.program));
}

}  // namespace pc::headless
