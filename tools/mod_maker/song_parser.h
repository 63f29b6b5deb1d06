// Reads the text source of a song (the format is described in docs/formats/mod_song.md).
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/mod_maker/song.h"

namespace modmaker {

// A fault in the source. line() is the 1-based line it was found on, 0 when it concerns the
// song as a whole; what() reads "line N: ..." so that it can be shown as it stands.
class SongError : public std::runtime_error {
public:
    SongError(int line, const std::string& message);
    int line() const { return line_; }
    const std::string& message() const { return message_; }

private:
    int line_;
    std::string message_;
};

// Throws SongError on the first fault. Things that are allowed but probably unmeant (a pattern
// that is never played) are added to warnings when it is given.
Song ParseSong(std::string_view text, std::vector<std::string>* warnings = nullptr);

}  // namespace modmaker
