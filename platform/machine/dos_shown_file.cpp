// What the program shows of the pack for the front ends' titles, whether the pack was named,
// and the date.
#include "platform/dos.h"
#include "platform/machine/dos_names.h"
#include "platform/machine/machine.h"

namespace pc {

using namespace pc::machine;

namespace {

void SetShownFile(Machine& m, ShownFile file) {
    {
        std::lock_guard<std::mutex> hold(m.shown.lock);
        if (file.hostName == m.shown.file.hostName && file.title == m.shown.file.title &&
            file.author == m.shown.file.author)
            return;
        m.shown.file = std::move(file);
        m.shown.changes.fetch_add(1);
    }
    // The front end is woken even when a change on the screen is already waiting for it.
    m.changed.store(true);
    if (m.hooks.screenChanged) m.hooks.screenChanged();
}

}  // namespace

void ShowingFile(std::string_view dosName, std::string_view title, std::string_view author) {
    Machine& m = TheMachine();
    std::string dos = CanonicalDosName(dosName);
    auto entry = dos.empty() ? std::nullopt : FindEntry(dos);
    SetShownFile(m, {entry ? entry->hostName : dos, std::string(title), std::string(author)});
}

void ShowingNothing() { SetShownFile(TheMachine(), {}); }

bool PackWasNamed() { return TheMachine().config.packNamed; }

Date GetDate() {
    Machine& m = TheMachine();
    return m.config.fixedDate.year ? m.config.fixedDate : HostDate();
}

}  // namespace pc
