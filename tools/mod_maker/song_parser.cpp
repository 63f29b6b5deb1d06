/*
 * Turns the text of a song into a Song in two stages. ParseSong hands a Parser one line at a time;
 * the first character or word of the line picks its handler, and the open block decides whether
 * properties or rows are accepted. Instrument numbers and pattern names may be used before they
 * are defined, so they are only noted with their lines, and Finish resolves them when all the text
 * has been read. Faults leave through Fail, which throws, so code after a check can rely on it.
 */
#include "tools/mod_maker/song_parser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

namespace modmaker {

SongError::SongError(int line, const std::string& message)
    : std::runtime_error(line > 0 ? "line " + std::to_string(line) + ": " + message : message),
      line_(line),
      message_(message) {}

namespace {

// Amiga periods of the three octaves every MOD player knows, finetune 0.
constexpr uint16_t kPeriods[3][12] = {
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453},
    {428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226},
    {214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
};

// The attribute tells the compiler that control does not come back, which is why ParseCell may
// leave kind unset in the branch that ends here.
[[noreturn]] void Fail(int line, const std::string& message) {
    throw SongError(line, message);
}

// The result is a view into the same characters and lives no longer than they do. The casts matter
// for bytes above 127: where char is signed they are negative, which isspace does not accept.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        // Trailing blanks bring start to the end of the text, and this test keeps an empty word
        // from being added.
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Quote(std::string_view s) {
    std::string quoted;
    quoted.reserve(s.size() + 2);
    quoted.append(1, '\'').append(s).append(1, '\'');
    return quoted;
}

// Accepts a word only if the whole of it is a decimal number in the range, both ends included.
// Leading zeros are fine, so 08 is 8, and a minus is read, but a plus is not.
int Number(int line, std::string_view what, std::string_view word, int low, int high) {
    int value = 0;
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value);
    // ec catches words without digits and values too large for an int; ptr stops short of end on
    // trailing text, as in 12x.
    if (word.empty() || ec != std::errc() || ptr != end || value < low || value > high) {
        Fail(line, std::string(what) + " must be a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high) + ", not " + Quote(word));
    }
    return value;
}

bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
// Expects a character that IsHex has accepted; 'a' and 'A' both give 10.
int HexValue(char c) {
    return std::isdigit(static_cast<unsigned char>(c))
               ? c - '0'
               : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
}

// These three tests look at the shape alone, and no word fits two of them. H-9 passes as a note
// here, so that NotePeriod can reject it with a message about notes.
bool LooksLikeNote(std::string_view w) {
    return w == "---" ||
           (w.size() == 3 && std::isalpha(static_cast<unsigned char>(w[0])) && (w[1] == '-' || w[1] == '#'));
}
bool LooksLikeInstrument(std::string_view w) {
    return w == ".." || (w.size() == 2 && std::isdigit(static_cast<unsigned char>(w[0])) &&
                         std::isdigit(static_cast<unsigned char>(w[1])));
}
bool LooksLikeEffect(std::string_view w) {
    return w == "..." || (w.size() == 3 && IsHex(w[0]) && IsHex(w[1]) && IsHex(w[2]));
}

// Needs the three characters that LooksLikeNote checks for, and not the empty note "---". Each
// name fills two characters of kNames, so half its offset is the semitone: C#2 is found at offset
// 2, which gives column 1 of the second octave, period 404.
uint16_t NotePeriod(int line, std::string_view w) {
    static constexpr std::string_view kNames = "C-C#D-D#E-F-F#G-G#A-A#B-";
    int octave = w[2] - '1';
    size_t at = kNames.find(w.substr(0, 2));
    // An odd offset would be a match across two names, such as "-C".
    if (at == std::string_view::npos || at % 2 != 0 || octave < 0 || octave > 2) {
        Fail(line, "unknown note " + Quote(w) + " (notes run from C-1 to B-3, sharps as C#2)");
    }
    return kPeriods[octave][at / 2];
}

// An instrument number met in a cell. The line is kept for the error message, since whether the
// instrument exists is known only at the end.
struct InstrumentUse {
    int line;
    int number;
};

// One entry of the playing order, by name, because the pattern may be defined further down.
struct OrderUse {
    int line;
    std::string name;
};

// Holds the state between lines. Line is to be called for the lines in order, then Finish once, as
// it moves the song out.
class Parser {
public:
    explicit Parser(std::vector<std::string>* warnings) : warnings_(warnings) {}

    void Line(int line, std::string_view text) {
        // A semicolon starts a comment. Without one, find returns npos and substr keeps the whole
        // line.
        text = Trim(text.substr(0, text.find(';')));
        if (text.empty()) return;
        // No keyword starts with a digit, so this can only be a row; RowLine refuses it outside a
        // pattern.
        if (std::isdigit(static_cast<unsigned char>(text.front()))) {
            RowLine(line, text);
            return;
        }
        std::vector<std::string_view> words = Words(text);
        std::string keyword = Lower(words[0]);
        // Titles and instrument names are cut from rest, not put together from words, so that the
        // blanks inside them stay as typed.
        std::string_view rest = Trim(text.substr(words[0].size()));
        if (keyword == "title") {
            Title(line, rest);
        } else if (keyword == "speed" || keyword == "tempo") {
            Timing(line, keyword, words);
        } else if (keyword == "instrument") {
            InstrumentHeader(line, words, rest);
        } else if (keyword == "pattern") {
            PatternHeader(line, words);
        } else if (keyword == "order") {
            Order(line, words);
        } else if (keyword == "wave" || keyword == "volume" || keyword == "finetune" || keyword == "octave" ||
                   keyword == "duty" || keyword == "decay" || keyword == "sustain") {
            Property(line, keyword, words);
        } else if (block_ == Block::Pattern && LooksLikeNote(words[0])) {
            // Without this case a forgotten row number would be reported as an unknown keyword.
            Fail(line, "a row line starts with its row number, 00 to 63");
        } else {
            Fail(line, "unknown keyword " + Quote(words[0]));
        }
    }

    Song Finish() {
        // The last block has no header after it to close it, and an instrument is stored only on
        // closing.
        CloseBlock();
        for (const InstrumentUse& use : instrumentUses_) {
            // Number has already held the value between 1 and kMaxInstruments, so the index is in
            // range.
            if (!song_.instruments[use.number - 1]) {
                Fail(use.line, "instrument " + std::to_string(use.number) + " is not defined");
            }
        }
        if (orders_.empty()) Fail(0, "the song has no order line, so nothing would play");
        // The order of these steps matters: ResolveOrder fills the patterns and the order, and
        // PlaceTiming then edits the first pattern played, which exists because orders_ is not
        // empty.
        ResolveOrder();
        PlaceTiming();
        return std::move(song_);
    }

private:
    enum class Block { None, Instrument, Pattern };

    void Title(int line, std::string_view rest) {
        CloseBlock();
        if (rest.size() > 20) Fail(line, "the title has more than 20 characters");
        song_.title = std::string(rest);
    }

    // Only notes the value and its line; PlaceTiming turns it into an effect later. A second speed
    // or tempo line replaces the first. The ranges meet at 32 because effect F carries both and
    // tells them apart by that limit.
    void Timing(int line, const std::string& keyword, const std::vector<std::string_view>& words) {
        CloseBlock();
        if (words.size() != 2) Fail(line, keyword + " takes one number");
        if (keyword == "speed") {
            song_.speed = Number(line, "speed", words[1], 1, 31);
            speedLine_ = line;
        } else {
            song_.tempo = Number(line, "tempo", words[1], 32, 255);
            tempoLine_ = line;
        }
    }

    void InstrumentHeader(int line, const std::vector<std::string_view>& words, std::string_view rest) {
        CloseBlock();
        if (words.size() < 2) Fail(line, "instrument needs a number from 1 to 31");
        int number = Number(line, "an instrument number", words[1], 1, kMaxInstruments);
        // CloseBlock has just stored the instrument before this one, so a repeat directly after it
        // is found as well.
        if (song_.instruments[number - 1]) {
            Fail(line, "instrument " + std::to_string(number) + " is defined twice");
        }
        // rest was trimmed and starts with the number word, so cutting off that word's length
        // leaves the name, which may be empty.
        std::string_view name = Trim(rest.substr(words[1].size()));
        if (name.size() > 22) Fail(line, "an instrument name has at most 22 characters");
        block_ = Block::Instrument;
        instrumentNumber_ = number;
        instrumentLine_ = line;
        instrument_ = Instrument{};
        instrument_.name = std::string(name);
        // These lines double as flags, 0 meaning that the property was not given. Left from the
        // previous instrument, they would make CloseBlock judge this one by properties it does not
        // have.
        dutyLine_ = 0;
        octaveLine_ = 0;
        sustainLine_ = 0;
    }

    // Checks each value by itself. Whether it suits the wave is left to CloseBlock, because the
    // wave line may come after the others.
    void Property(int line, const std::string& keyword, const std::vector<std::string_view>& words) {
        if (block_ != Block::Instrument) Fail(line, Quote(keyword) + " belongs inside an instrument");
        if (words.size() != 2) Fail(line, keyword + " takes one value");
        std::string_view value = words[1];
        if (keyword == "wave") {
            static const std::map<std::string, Wave> kWaves = {
                {"square", Wave::Square}, {"saw", Wave::Saw},     {"triangle", Wave::Triangle},
                {"sine", Wave::Sine},     {"noise", Wave::Noise}, {"kick", Wave::Kick},
                {"snare", Wave::Snare},   {"hat", Wave::Hat}};
            auto it = kWaves.find(Lower(value));
            if (it == kWaves.end()) {
                Fail(line, "unknown wave " + Quote(value) +
                               " (square, saw, triangle, sine, noise, kick, snare, hat)");
            }
            instrument_.wave = it->second;
        } else if (keyword == "volume") {
            instrument_.volume = Number(line, "volume", value, 0, 64);
        } else if (keyword == "finetune") {
            instrument_.finetune = Number(line, "finetune", value, -8, 7);
        } else if (keyword == "octave") {
            instrument_.octave = Number(line, "octave", value, -2, 1);
            octaveLine_ = line;
        } else if (keyword == "duty") {
            instrument_.dutyPercent = Number(line, "duty", value, 1, 99);
            dutyLine_ = line;
        } else if (keyword == "decay") {
            instrument_.decayMs = Number(line, "decay", value, 0, 5000);
        } else {
            // Line passes seven keywords here and six are handled above, so this one is sustain.
            instrument_.sustainPercent = Number(line, "sustain", value, 0, 100);
            sustainLine_ = line;
        }
    }

    void PatternHeader(int line, const std::vector<std::string_view>& words) {
        CloseBlock();
        if (words.size() != 2) Fail(line, "pattern takes one name");
        std::string_view name = words[1];
        bool valid = std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
        });
        if (!valid) Fail(line, "a pattern name is made of letters, digits, '_' and '-', not " + Quote(name));
        // Names are compared as typed: unlike keywords, Intro and intro are different.
        for (const Pattern& p : defined_) {
            if (p.name == name) Fail(line, "pattern " + Quote(name) + " is defined twice");
        }
        defined_.push_back(Pattern{});
        defined_.back().name = std::string(name);
        definedLines_.push_back(line);
        block_ = Block::Pattern;
        // One below the first row, so that row 0 passes the check in RowLine.
        lastRow_ = -1;
    }

    void RowLine(int line, std::string_view text) {
        if (block_ != Block::Pattern) Fail(line, "a row line belongs inside a pattern");
        size_t end = 0;
        // The number ends at a blank or a bar. In 04|C-2 the text before the bar is the first
        // channel's cell, and empty, so C-2 goes to the second channel.
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
               text[end] != '|') {
            ++end;
        }
        int row = Number(line, "a row number", text.substr(0, end), 0, kRowsPerPattern - 1);
        // Rows may be skipped and keep the cells the new Pattern came with, but the numbers must
        // rise.
        if (row <= lastRow_) {
            Fail(line, "row " + std::to_string(row) + " comes after row " + std::to_string(lastRow_) +
                           "; rows are listed from top to bottom, each once");
        }
        lastRow_ = row;
        std::string_view cells = text.substr(end);
        Row& target = defined_.back().rows[row];
        int channel = 0;
        while (true) {
            size_t bar = cells.find('|');
            // Reached with all channels filled only if a bar followed the last one; nothing but
            // blanks may come after it.
            if (channel == kChannels) {
                if (bar == std::string_view::npos && Trim(cells).empty()) break;  // a closing bar
                Fail(line, "a row has at most " + std::to_string(kChannels) + " channels");
            }
            // Without a further bar this takes the rest of the line. Channels not listed stay as
            // they were.
            target[channel] = ParseCell(line, cells.substr(0, bar));
            ++channel;
            if (bar == std::string_view::npos) break;
            cells.remove_prefix(bar + 1);
        }
    }

    // Any part may be left out, but those present must keep their order. C-2 A04 moves stage from
    // 0 to 1 to 3 and gives period 428, effect 0xA and param 4. The placeholders advance stage too
    // but set nothing.
    Cell ParseCell(int line, std::string_view text) {
        Cell cell;
        int stage = 0;  // 1 after the note, 2 after the instrument, 3 after the effect
        for (std::string_view w : Words(text)) {
            int kind;
            if (LooksLikeNote(w)) {
                kind = 1;
            } else if (LooksLikeInstrument(w)) {
                kind = 2;
            } else if (LooksLikeEffect(w)) {
                kind = 3;
            } else {
                Fail(line, "cannot read " + Quote(w) +
                               " (a cell is a note like C-2, an instrument like 01, an effect like A04)");
            }
            // Equality is refused as well, so a part cannot be given twice.
            if (kind <= stage) {
                Fail(line, "in a cell the note comes first, then the instrument, then the effect: " +
                               Quote(Trim(text)));
            }
            stage = kind;
            if (kind == 1 && w != "---") cell.period = NotePeriod(line, w);
            if (kind == 2 && w != "..") {
                int number = Number(line, "an instrument number", w, 1, kMaxInstruments);
                cell.instrument = static_cast<uint8_t>(number);
                instrumentUses_.push_back({line, number});
            }
            if (kind == 3 && w != "...") {
                cell.effect = static_cast<uint8_t>(HexValue(w[0]));
                cell.param = static_cast<uint8_t>(HexValue(w[1]) * 16 + HexValue(w[2]));
                CheckEffect(line, w, cell);
            }
        }
        return cell;
    }

    void CheckEffect(int line, std::string_view w, const Cell& cell) {
        if (cell.effect == 0xF && cell.param == 0) Fail(line, "F00 would stop the song");
        // The param holds two decimal digits: D63 has 0x63, read as 6 * 10 + 3 = 63, and passes;
        // D64 and D0A fail. The limit keeps the row that SongLengthMs continues at inside a
        // pattern.
        if (cell.effect == 0xD &&
            ((cell.param & 0x0F) > 9 || (cell.param >> 4) * 10 + (cell.param & 0x0F) > 63)) {
            Fail(line, Quote(w) + ": a pattern break names a row from 00 to 63 in decimal digits");
        }
    }

    void Order(int line, const std::vector<std::string_view>& words) {
        CloseBlock();
        if (words.size() < 2) Fail(line, "order lists the patterns to play");
        // Several order lines add up to one list.
        for (size_t i = 1; i < words.size(); ++i) orders_.push_back({line, std::string(words[i])});
    }

    // Runs before each new header, title, timing or order line and in Finish. It checks the rules
    // that join several properties, now that the instrument is complete, and stores it. A pattern
    // needs no such step, since its rows went straight into defined_.
    void CloseBlock() {
        if (block_ == Block::Instrument) {
            const Wave wave = instrument_.wave;
            const bool drum = wave == Wave::Kick || wave == Wave::Snare || wave == Wave::Hat;
            if (dutyLine_ && wave != Wave::Square) Fail(dutyLine_, "duty is for the square wave only");
            if (octaveLine_ && (drum || wave == Wave::Noise))
                Fail(octaveLine_, "octave is for the tonal waves only");
            if (sustainLine_ && drum) Fail(sustainLine_, "a drum has no sustain; its decay is its length");
            // Looks at the final values, whether given or default, so the header's line is blamed
            // and not a property's.
            if (!drum && instrument_.sustainPercent == 0 && instrument_.decayMs == 0) {
                Fail(instrumentLine_, "with sustain 0 the note needs a decay, or it would be silent");
            }
            song_.instruments[instrumentNumber_ - 1] = instrument_;
        }
        block_ = Block::None;
    }

    // Stores patterns in the order they are first played and replaces names by indices. With c, a
    // and b defined and the order a b a, patterns become a, b and the order 0, 1, 0, while c is
    // left out.
    void ResolveOrder() {
        if (orders_.size() > static_cast<size_t>(kMaxOrders)) {
            // The first entry beyond the limit; it exists because the size is greater than
            // kMaxOrders.
            Fail(orders_[kMaxOrders].line,
                 "a song plays at most " + std::to_string(kMaxOrders) + " patterns in order");
        }
        // For each defined pattern its index in song_.patterns, or -1 while it has not been
        // played.
        std::vector<int> stored(defined_.size(), -1);
        for (const OrderUse& use : orders_) {
            auto it = std::find_if(defined_.begin(), defined_.end(),
                                   [&](const Pattern& p) { return p.name == use.name; });
            if (it == defined_.end()) Fail(use.line, "pattern " + Quote(use.name) + " is not defined");
            size_t index = static_cast<size_t>(it - defined_.begin());
            if (stored[index] < 0) {
                // Checked only for a pattern not stored yet, so repeats count towards the order
                // limit but not this one.
                if (song_.patterns.size() == static_cast<size_t>(kMaxPatterns)) {
                    Fail(use.line,
                         "a song has at most " + std::to_string(kMaxPatterns) + " different patterns");
                }
                stored[index] = static_cast<int>(song_.patterns.size());
                song_.patterns.push_back(*it);
            }
            song_.order.push_back(stored[index]);
        }
        for (size_t i = 0; i < defined_.size(); ++i) {
            if (stored[i] < 0 && warnings_) {
                warnings_->push_back("line " + std::to_string(definedLines_[i]) + ": pattern " +
                                     Quote(defined_[i].name) + " is never played and is left out");
            }
        }
    }

    // A module has no header field for speed and tempo: they are set by effects on the first
    // row that plays.
    void PlaceTiming() {
        // A reference into the song, so the effects placed below are kept. If the order plays this
        // pattern again, they take effect again.
        Row& first = song_.patterns[song_.order.front()].rows[0];
        auto place = [&](int value, int defaultValue, int line, bool isTempo) {
            if (value == defaultValue) return;
            for (const Cell& c : first) {
                // A param from 32 up is a tempo, one below it a speed: F06 stops the placing of a
                // speed but not of a tempo.
                if (c.effect == 0xF && (c.param >= 32) == isTempo) return;  // the song sets it itself
            }
            for (int ch = kChannels - 1; ch >= 0; --ch) {
                // Effect 0 with param 0 counts as unused.
                if (first[ch].effect == 0 && first[ch].param == 0) {
                    first[ch].effect = 0xF;
                    first[ch].param = static_cast<uint8_t>(value);
                    return;
                }
            }
            Fail(line, std::string(isTempo ? "tempo" : "speed") +
                           " needs a free effect on row 00 of pattern " +
                           Quote(song_.patterns[song_.order.front()].name) + ", the first one played");
        };
        // The speed goes in first. Its param is below 32, so the second call does not take it for
        // a tempo and looks for another free channel; setting both needs two.
        place(song_.speed, kDefaultSpeed, speedLine_, false);
        place(song_.tempo, kDefaultTempo, tempoLine_, true);
    }

    // May be null, in which case unplayed patterns are dropped silently.
    std::vector<std::string>* warnings_;
    Song song_;
    Block block_ = Block::None;
    // The instrument being read; it reaches song_ only through CloseBlock.
    Instrument instrument_;
    int instrumentNumber_ = 0, instrumentLine_ = 0, dutyLine_ = 0, octaveLine_ = 0, sustainLine_ = 0;
    int speedLine_ = 0, tempoLine_ = 0;
    std::vector<Pattern> defined_;
    // Runs parallel to defined_: the header line of each pattern.
    std::vector<int> definedLines_;
    int lastRow_ = -1;
    std::vector<InstrumentUse> instrumentUses_;
    std::vector<OrderUse> orders_;
};

}  // namespace

Song ParseSong(std::string_view text, std::vector<std::string>* warnings) {
    Parser parser(warnings);
    int line = 0;
    // A newline at the very end adds no further line, and a last line without one is still read.
    while (!text.empty()) {
        ++line;
        size_t nl = text.find('\n');
        std::string_view current = text.substr(0, nl);
        // Takes off the carriage return of files with CRLF line ends.
        if (!current.empty() && current.back() == '\r') current.remove_suffix(1);
        parser.Line(line, current);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return parser.Finish();
}

}  // namespace modmaker
