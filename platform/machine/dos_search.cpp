// Directory search: the names of the disk as they were at FindFirst, matched against a pattern
// and the attributes asked for.
#include <memory>

#include "platform/dos.h"
#include "platform/machine/dos_names.h"
#include "platform/machine/machine.h"

namespace pc {

using namespace pc::machine;

struct SearchRec::State {
    std::shared_ptr<const DirectoryView> view;  // the names as they were at FindFirst
    size_t next = 0;
    std::string pattern;
    uint8_t mask = 0;
};

namespace {
int NextMatch(SearchRec& rec) {
    SearchRec::State& s = *rec.state;
    if (!s.view) return dos_error::kNoMoreFiles;
    constexpr uint8_t kSpecial = attr::kHidden | attr::kSystem | attr::kDirectory;
    while (s.next < s.view->names.size()) {
        const DosName& name = s.view->names[s.next++];
        if (!MatchesPattern(name.dosName, s.pattern)) continue;
        auto e = Describe(name);
        if (!e || ((e->attributes & kSpecial) & ~s.mask)) continue;
        rec.name = e->dosName;
        rec.attributes = e->attributes;
        rec.size = e->size;
        return 0;
    }
    return dos_error::kNoMoreFiles;
}
}  // namespace

int FindFirst(std::string_view pattern, uint8_t attrMask, SearchRec& rec) {
    rec.state = std::make_shared<SearchRec::State>();
    if (pattern.find_first_of("/\\:") != std::string_view::npos) return dos_error::kPathNotFound;
    rec.state->pattern = std::string(pattern);
    rec.state->mask = attrMask;
    if (attrMask != attr::kVolumeLabel) rec.state->view = CurrentDirectoryView();
    return NextMatch(rec);
}

int FindNext(SearchRec& rec) {
    if (!rec.state) return dos_error::kNoMoreFiles;
    return NextMatch(rec);
}

}  // namespace pc
