#include "viewer/sauce.h"

#include <cstring>

#include "platform/dos.h"

namespace viewer {

namespace {

constexpr uint8_t kCharacterData = 1;
constexpr uint8_t kAnsiMation = 2;  // the last character file type the flags are defined for
constexpr uint8_t kNonBlink = 0x01;
constexpr uint64_t kCommentIdBytes = 5, kCommentLineBytes = 64;
constexpr size_t kScanBlockBytes = 16 * 1024;

uint16_t Word(const std::array<uint8_t, kSauceRecordBytes>& r, size_t at) {
    return static_cast<uint16_t>(r[at] | r[at + 1] << 8);
}

uint32_t DoubleWord(const std::array<uint8_t, kSauceRecordBytes>& r, size_t at) {
    return static_cast<uint32_t>(Word(r, at)) | static_cast<uint32_t>(Word(r, at + 2)) << 16;
}

// Whether an end mark stands anywhere in the first `end` bytes of f. The blocks are read from
// the end backwards: a file that carries a record has its mark right before the comment block
// or the record, so the first block nearly always holds it and a large file is not read through.
bool EndMarkBefore(pc::BlockFile& f, uint64_t end) {
    std::array<uint8_t, kScanBlockBytes> block;
    while (end > 0) {
        uint64_t start = end > block.size() ? end - block.size() : 0;
        size_t want = static_cast<size_t>(end - start), got = 0;
        if (pc::TrySeek(f, start) != 0 || pc::TryBlockRead(f, block.data(), want, got) != 0 || got != want)
            return false;
        if (std::memchr(block.data(), pc::kTextEndMark, want) != nullptr) return true;
        end = start;
    }
    return false;
}

// A text without the blanks or NULs that pad it on the right.
std::string Unpadded(std::string_view text) {
    size_t end = text.find_last_not_of(std::string_view(" \0", 2));
    return std::string(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// The comment block of `lines` 64-byte lines right before the record, when its mark opens it.
std::vector<std::string> ReadComments(pc::BlockFile& f, uint64_t recordAt, uint8_t lines) {
    std::vector<std::string> comments;
    if (lines == 0) return comments;
    uint64_t blockBytes = kCommentIdBytes + kCommentLineBytes * lines;
    std::string block(static_cast<size_t>(blockBytes), '\0');
    size_t got = 0;
    if (pc::TrySeek(f, recordAt - blockBytes) != 0 ||
        pc::TryBlockRead(f, reinterpret_cast<uint8_t*>(block.data()), block.size(), got) != 0 || got != block.size() ||
        block.compare(0, kCommentIdBytes, "COMNT") != 0)
        return comments;
    for (uint8_t i = 0; i < lines; ++i) {
        comments.push_back(
            Unpadded(std::string_view(block).substr(static_cast<size_t>(kCommentIdBytes + kCommentLineBytes * i),
                                                    kCommentLineBytes)));
    }
    return comments;
}

}  // namespace

// A text field of the record: blanks or NULs pad it.
std::string TextField(const std::array<uint8_t, kSauceRecordBytes>& tail, size_t at, size_t size) {
    return Unpadded(std::string_view(reinterpret_cast<const char*>(tail.data() + at), size));
}

std::optional<SauceRecord> ParseSauce(const std::array<uint8_t, kSauceRecordBytes>& tail, uint64_t fileSize) {
    if (fileSize < kSauceRecordBytes || std::memcmp(tail.data(), "SAUCE00", 7) != 0) return std::nullopt;
    SauceRecord r;
    r.title = TextField(tail, 7, 35);
    r.author = TextField(tail, 42, 20);
    r.group = TextField(tail, 62, 20);
    r.date = TextField(tail, 82, 8);
    r.fileSize = DoubleWord(tail, 90);
    r.dataType = tail[94];
    r.fileType = tail[95];
    r.width = Word(tail, 96);
    r.lines = Word(tail, 98);
    r.comments = tail[104];
    r.flags = tail[105];
    // What stands before the record: the comment block, when there is one, and the art.
    uint64_t before = fileSize - kSauceRecordBytes;
    uint64_t commentBlock = r.comments ? kCommentIdBytes + kCommentLineBytes * r.comments : 0;
    if (commentBlock > before || r.fileSize > before - commentBlock) return std::nullopt;
    return r;
}

bool WantsIceColours(const SauceRecord& record) {
    return record.dataType == kCharacterData && record.fileType <= kAnsiMation && (record.flags & kNonBlink);
}

std::optional<SauceRecord> ReadSauce(std::string_view fileName) {
    pc::BlockFile f;
    if (pc::TryReset(f, fileName) != 0) return std::nullopt;
    uint64_t size = 0;
    std::array<uint8_t, kSauceRecordBytes> tail{};
    size_t got = 0;
    bool read = pc::TryFileSize(f, size) == 0 && size >= kSauceRecordBytes &&
                pc::TrySeek(f, size - kSauceRecordBytes) == 0 &&
                pc::TryBlockRead(f, tail.data(), tail.size(), got) == 0 && got == tail.size();
    std::optional<SauceRecord> record = read ? ParseSauce(tail, size) : std::nullopt;
    // Without an end mark before it the display shows the record as text, so it is no record.
    if (record && !EndMarkBefore(f, size - kSauceRecordBytes)) record.reset();
    if (record) record->commentLines = ReadComments(f, size - kSauceRecordBytes, record->comments);
    pc::TryClose(f);
    return record;
}

}  // namespace viewer
