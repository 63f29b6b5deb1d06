// Seeds of the archive target: small packs in every format the archive writer makes, hostile
// entries of each kind, a pack that claims more than it holds, the demo pack's art in a ZIP.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "fuzz/seeds/seeds.h"
#include "tools/archive_maker/archive_writer.h"

namespace seeds {

namespace {

using archive_maker::Entry;
using archive_maker::Format;
using Kind = archive_maker::Entry::Kind;

// Gives the finished archive as a string of bytes. A refusal by the writer becomes an exception
// carrying its message, so a recipe it cannot make stops the seed run instead of leaving an empty
// or partial seed.
std::string Archive(const std::vector<Entry>& entries, Format format) {
    std::string bytes, error;
    if (!archive_maker::WriteArchive(format, entries, bytes, error)) throw std::runtime_error("archive seed: " + error);
    return bytes;
}

}  // namespace

void ArchiveSeeds(Corpus& corpus, const std::string& packDirectory) {
    // PACK/ has a directory entry of its own while PACK/PICS/ is only implied by the path of
    // SUN.GIF, so both ways of naming a directory occur. The long name has small letters and a
    // blank and does not fit 8.3; its 3000 equal bytes give the compressing formats a long run.
    const std::vector<Entry> small = {
        {.name = "PACK/", .kind = Kind::Directory},
        {.name = "PACK/ART.ANS", .bytes = "\x1b[1;33mZENTO\x1b[0m\r\n"},
        {.name = "PACK/long name.zen", .bytes = std::string(3000, 'z')},
        {.name = "PACK/PICS/SUN.GIF", .bytes = "GIF89a"},
    };
    const std::pair<const char*, Format> formats[] = {
        {"zip", Format::Zip}, {"7z", Format::SevenZip}, {"tar", Format::Tar}, {"tar-gz", Format::TarGz},
        {"tar-xz", Format::TarXz}, {"cpio", Format::Cpio}, {"iso", Format::Iso}, {"lha", Format::Lha},
    };
    // Every format gets the same entries, so these seeds differ only in their container:
    // "small-zip", "small-7z" and so on.
    for (const auto& [name, format] : formats) corpus.Add(std::string("small-") + name, Archive(small, format));

    // The order counts: the ZIP seed below picks from this list by index. HARD.ANS also comes
    // before ART.ANS, the file it links to, so a reader meets the link first.
    const std::vector<Entry> hostile = {
        {.name = "../EVIL.ANS", .bytes = "out"},
        {.name = "/tmp/EVIL.ANS", .bytes = "absolute"},
        {.name = "C:\\EVIL.ANS", .bytes = "drive"},
        {.name = "LINK.ANS", .kind = Kind::Symlink, .target = "/etc/passwd"},
        {.name = "HARD.ANS", .kind = Kind::Hardlink, .target = "ART.ANS"},
        {.name = "PIPE.ANS", .kind = Kind::Fifo},
        {.name = "DEV.ANS", .kind = Kind::CharDevice},
        {.name = "VECTORIX.EXE", .bytes = "#!/bin/sh\n", .mode = 0755},
        {.name = "ART.ANS", .bytes = "art"},
    };
    corpus.Add("hostile-tar", Archive(hostile, Format::Tar));
    // Programs that show as such only under their DOS aliases.
    corpus.Add("aliased-programs", Archive({{.name = "setup.exec", .bytes = "MZ"}, {.name = "RUN.EX E", .bytes = "MZ"},
                                            {.name = "ART.ANS", .bytes = "art"}},
                                           Format::Zip));
    // Hard links to a file stored before them, to a program and to a name not there.
    corpus.Add("hard-links-tar", Archive({{.name = "ART.ANS", .bytes = "art"}, {.name = "HARD.ANS", .kind = Kind::Hardlink,
                                          .target = "ART.ANS"}, {.name = "RUN.EXE", .bytes = "MZ"},
                                          {.name = "run.zen", .kind = Kind::Hardlink, .target = "RUN.EXE"},
                                          {.name = "GONE.ANS", .kind = Kind::Hardlink, .target = "NONE.ANS"}},
                                         Format::Tar));
    // Names whose dots and blanks at the end DOS drops, programs among them.
    corpus.Add("dots-at-the-end", Archive({{.name = "pic.zen.", .bytes = "p"}, {.name = "two.zen..", .bytes = "t"},
                                           {.name = "art.exe.", .bytes = "MZ"}, {.name = "T.EXE. ", .bytes = "MZ"},
                                           {.name = "PIC.ZEN", .bytes = "P"}},
                                          Format::Zip));
    corpus.Add("utf8-unflagged-zip", Archive({{.name = "Äcid art.zen", .bytes = "a"}, {.name = "日本.zen", .bytes = "n"}},
                                             Format::ZipUnix));
    // Indexes 4 to 6 (the hard link, the pipe and the device) stay out; 7 is the program and 8 the
    // plain file. An entry inserted earlier in the list shifts what these numbers pick.
    corpus.Add("hostile-zip", Archive({hostile[0], hostile[1], hostile[2], hostile[3], hostile[7], hostile[8]}, Format::Zip));
    // The password belongs to the entry, not the archive: SECRET.ANS has one and ART.ANS does not,
    // so one ZIP mixes both.
    corpus.Add("encrypted-among-plain",
               Archive({{.name = "SECRET.ANS", .bytes = "secret", .password = "zento"}, {.name = "ART.ANS", .bytes = "art"}},
                       Format::Zip));
    // One byte of content against a claimed size of 1 << 20, which is 1048576 bytes.
    corpus.Add("claims-more-tar-gz", Archive({{.name = "BIG.ANS", .bytes = "x", .claimedSize = 1u << 20}}, Format::TarGz));

    std::vector<Entry> art;
    for (const auto& file : std::filesystem::directory_iterator(packDirectory)) {
        std::string name = file.path().filename().string();
        // The length test must come before substr: for a name of 3 characters, size() - 4 would
        // wrap to a huge position and substr would throw. The match is on capitals only, so
        // "a.ans" is passed over.
        if (!file.is_regular_file() || name.size() < 4 || name.substr(name.size() - 4) != ".ANS") continue;
        // Binary mode keeps CR LF pairs and any Ctrl+Z in the art as they are on disk.
        std::ifstream in(file.path(), std::ios::binary);
        art.push_back({.name = "PACK/" + name, .bytes = std::string(std::istreambuf_iterator<char>(in), {})});
    }
    // Entries stand in the order the directory iterator gave, which is unspecified, so the bytes
    // of this seed can differ between machines.
    corpus.Add("demo-art-zip", Archive(art, Format::Zip));
}

}  // namespace seeds
