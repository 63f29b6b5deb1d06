// Bytes as an archive named as a pack: read into memory, then seen through the DOS file
// services. A refusal must come with one printable line. A pack must hold only names that stay
// inside it, no program, no more than the limits let in, and every listed name must be an
// 8.3 name once, open its own bytes (a folder refused), and nothing may be written, deleted
// or run. Nothing of it reaches the host, so the target needs no directory of its own.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/dos.h"
#include "platform/machine/dos_names.h"
#include "platform/machine/machine.h"
#include "platform/pack/archive_pack.h"

namespace {

using namespace pc::machine;

// The limits of a pack, cut down to fit a fuzzer's memory; the code that keeps them is the same.
constexpr ArchiveLimits kLimits{.totalBytes = 64u << 20, .entries = 4096};

FUZZ_UNCOVERED void CheckRefusal(const MemoryPack* pack, const std::string& error) {
    if (pack) fuzz::Fail("a refusal with a pack");
    if (error.empty()) fuzz::Fail("a refusal without a reason");
    for (char c : error)
        if (c < 0x20 || c > 0x7E) fuzz::Fail("a reason that is not one printable line");
}

// The extensions DOS runs, kept here apart from the pack's own rule so that the two can
// disagree and be caught.
constexpr std::string_view kProgramExtensions[] = {"EXE", "COM", "BAT"};

FUZZ_UNCOVERED bool SameLetters(std::string_view name, std::string_view capitals) {
    if (name.size() != capitals.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if ((name[i] >= 'a' && name[i] <= 'z' ? name[i] - 'a' + 'A' : name[i]) != capitals[i]) return false;
    return true;
}

// A name, as the host or DOS spells it, that ends in a full stop and a program's extension in
// any case, the blanks and full stops DOS drops after it aside, and the leading ones that
// hide it.
FUZZ_UNCOVERED bool NamesAProgram(std::string_view name) {
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.remove_suffix(1);
    while (!name.empty() && name.front() == '.') name.remove_prefix(1);
    for (std::string_view ext : kProgramExtensions) {
        if (name.size() <= ext.size() || name[name.size() - ext.size() - 1] != '.') continue;
        if (SameLetters(name.substr(name.size() - ext.size()), ext)) return true;
    }
    return false;
}

FUZZ_UNCOVERED void CheckNames(const MemoryPack& pack) {
    uint64_t total = 0;
    for (size_t i = 0; i < pack.files.size(); ++i) {
        const MemoryPackFile& f = pack.files[i];
        if (f.hostName.empty() || f.hostName == "." || f.hostName == ".." || f.hostName.size() > 255 ||
            f.hostName.find_first_of(std::string("/\0", 2)) != std::string::npos)
            fuzz::Fail("a name that leads out of the pack");
        if (i > 0 && !(pack.files[i - 1].hostName < f.hostName)) fuzz::Fail("names out of order or twice");
        if (!f.directory && NamesAProgram(f.hostName)) fuzz::Fail("a program in the pack");
        if (f.directory && !f.bytes.empty()) fuzz::Fail("a folder with bytes");
        total += f.bytes.size();
    }
    if (total > kLimits.totalBytes) fuzz::Fail("more bytes than the limit");
    if (pack.files.size() > kLimits.entries) fuzz::Fail("more names than the limit lets in");
}

// Every listed name opens the bytes of its own file and no other.
FUZZ_UNCOVERED void CheckOpens(const MemoryPack& pack, const std::string& dosName, uint8_t attributes) {
    auto entry = FindEntry(dosName);
    if (!entry) fuzz::Fail("a listed name that is not found");
    const MemoryPackFile* file = pack.Find(entry->hostName);
    if (!file) fuzz::Fail("a listed name of no file of the pack");
    pc::BlockFile f;
    int opened = pc::TryReset(f, dosName);
    if (file->directory) {
        if (opened != pc::dos_error::kAccessDenied || !(attributes & pc::attr::kDirectory))
            fuzz::Fail("a folder not refused as a file");
        return;
    }
    if (opened != 0) fuzz::Fail("a listed file that does not open");
    std::string read(file->bytes.size() + 1, '\0');
    size_t actual = 0;
    if (pc::TryBlockRead(f, reinterpret_cast<uint8_t*>(read.data()), read.size(), actual) != 0)
        fuzz::Fail("a read that fails");
    read.resize(actual);
    if (read != file->bytes) fuzz::Fail("a name that opens other bytes");
    pc::TryClose(f);
}

FUZZ_UNCOVERED void CheckDosView(const MemoryPack& pack) {
    std::set<std::string> seen;
    pc::SearchRec rec;
    for (int r = pc::FindFirst("*.*", pc::attr::kAnyFile, rec); r == 0; r = pc::FindNext(rec)) {
        if (!IsDosName(rec.name) || !seen.insert(rec.name).second) fuzz::Fail("a name that is no 8.3 name, or twice");
        if (!(rec.attributes & pc::attr::kReadOnly)) fuzz::Fail("a name of the pack that is not read-only");
        if (!(rec.attributes & pc::attr::kDirectory) && NamesAProgram(rec.name))
            fuzz::Fail("a program in the pack's DOS view");
        CheckOpens(pack, rec.name, rec.attributes);
    }
    if (seen.size() != pack.view->names.size()) fuzz::Fail("a name of the pack not listed");
    pc::TextFile out;
    if (pc::TryRewrite(out, "NEW.TXT") == 0) fuzz::Fail("a file created in the pack");
    if (pack.view->names.empty()) return;
    const std::string& first = pack.view->names[0].dosName;
    if (pc::TryErase(first) == 0) fuzz::Fail("a file deleted from the pack");
    if (pc::Exec(first, "x") == 0) fuzz::Fail("a program ran");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // A lying header makes the library ask for blocks of gigabytes that it never fills (the
    // system hands them out untouched, and a refused one is a refused archive): only memory
    // in use counts, against the fuzzer's limit on the resident size.
    fuzz::AddFlagUnlessGiven(argc, argv, "-malloc_limit_mb", "65536");
    ResetMachine(MachineConfig{});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ArchivePack read;
    std::string error;
    ArchiveResult result = ReadArchiveBytes(data, size, kLimits, read, error);
    if (result != ArchiveResult::Read) {
        CheckRefusal(read.pack.get(), error);
        return 0;
    }
    if (!read.pack) fuzz::Fail("a pack read without its files");
    CheckNames(*read.pack);
    Machine& m = TheMachine();
    UsePack(m, read.pack);
    CheckDosView(*read.pack);
    UsePack(m, nullptr);
    return 0;
}
