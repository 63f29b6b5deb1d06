// SAUCE records for tests, from readable recipes: the record's 128 bytes, and a piece of art
// followed by its end mark, comment block and record.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace test_support {

struct SauceRecipe {
    std::string id = "SAUCE00";  // ID and version
    std::string title = "Test piece", author = "ondine", group = "ZENTO", date = "19960614";
    std::optional<uint32_t> fileSize;  // the art's size unless given
    uint8_t dataType = 1, fileType = 1;  // character, ANSi
    uint16_t width = 80, lines = 25;
    uint8_t comments = 0;
    uint8_t flags = 0;  // bit 0: non-blink (iCE colours)
    std::string font = "IBM VGA";
    bool endMark = true;  // WithSauce puts Ctrl+Z between the art and the comments or record
};

namespace sauce_detail {
inline void Put(std::string& out, const std::string& text, size_t width, char pad) {
    std::string field = text.substr(0, width);
    out += field + std::string(width - field.size(), pad);
}
inline void PutNumber(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
}  // namespace sauce_detail

// The 128 bytes of the record; artBytes is the size written when the recipe gives none.
inline std::string SauceBytes(const SauceRecipe& r, uint32_t artBytes = 0) {
    using namespace sauce_detail;
    std::string out;
    Put(out, r.id, 7, ' ');
    Put(out, r.title, 35, ' ');
    Put(out, r.author, 20, ' ');
    Put(out, r.group, 20, ' ');
    Put(out, r.date, 8, ' ');
    PutNumber(out, r.fileSize.value_or(artBytes), 4);
    out += static_cast<char>(r.dataType);
    out += static_cast<char>(r.fileType);
    PutNumber(out, r.width, 2);
    PutNumber(out, r.lines, 2);
    PutNumber(out, 0, 4);  // TInfo3, TInfo4
    out += static_cast<char>(r.comments);
    out += static_cast<char>(r.flags);
    Put(out, r.font, 22, '\0');
    return out;
}

// The art, the end mark (Ctrl+Z) unless the recipe leaves it out, a comment block of the
// recipe's count of lines, the record.
inline std::string WithSauce(const std::string& art, const SauceRecipe& r) {
    std::string out = r.endMark ? art + '\x1a' : art;
    if (r.comments > 0) {
        out += "COMNT";
        for (int i = 0; i < r.comments; ++i) sauce_detail::Put(out, "comment line " + std::to_string(i + 1), 64, ' ');
    }
    return out + SauceBytes(r, static_cast<uint32_t>(art.size()));
}

}  // namespace test_support
