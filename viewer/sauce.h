// The SAUCE record that art files of the scene carry after their text: the fields the viewer
// uses, taken only from a record that can be true of its file.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

constexpr size_t kSauceRecordBytes = 128;

struct SauceRecord {
    // Code page 437 text, its trailing blanks and NULs trimmed; the date as CCYYMMDD.
    std::string title, author, group, date;
    uint32_t fileSize = 0;  // the art without end mark, comments and record, as the record says
    uint8_t dataType = 0, fileType = 0;
    uint16_t width = 0, lines = 0;  // TInfo1 and TInfo2 of text art
    uint8_t comments = 0;           // 64-byte lines in the comment block before the record
    uint8_t flags = 0;              // TFlags
    // The comment block's lines, their trailing blanks and NULs trimmed; none when the block
    // does not begin with its "COMNT" mark.
    std::vector<std::string> commentLines;
};

// The record that is the last 128 bytes (tail) of a file of fileSize bytes, or nothing: when
// they are not "SAUCE00", when the file is shorter than a record, or when the record lies
// about its sizes (a comment block or an art size that does not fit before it).
std::optional<SauceRecord> ParseSauce(const std::array<uint8_t, kSauceRecordBytes>& tail, uint64_t fileSize);

// The non-blink flag of a character file (ASCII, ANSi, ANSiMation): attribute bit 7 is meant
// as a bright background.
bool WantsIceColours(const SauceRecord& record);

// The record of a file of the current directory: its last 128 bytes, when an end mark (Ctrl+Z)
// stands somewhere before them, so that the text display stops before the record. Nothing when
// it has none, when no end mark hides it (the display shows it as text, and its flags would
// lie about what is shown), or when the file cannot be read. The comment lines come with it.
std::optional<SauceRecord> ReadSauce(std::string_view fileName);

}  // namespace viewer
