// Seeds of the script target: scripts as the tests and the README write them, and tokens on
// the edge of what the harness takes.
#include <utility>

#include "fuzz/seeds/seeds.h"

namespace seeds {

void ScriptSeeds(Corpus& corpus) {
    // Several scripts set near twins side by side: char:255 and char:256 lie on both sides of a
    // byte's range, and Alt+A and Alt+a differ in case alone. The blanks script holds all six
    // characters that C counts as white space. Where a script spans two literals, the blank ending
    // the first keeps Del and Enter two tokens.
    const std::pair<const char*, std::string_view> scripts[] = {
        {"viewer-list", "N Down Down Down snap:down Down Enter snap:shown Space Down Enter snap:back Esc"},
        {"viewer-speeds", "D snap:start F1 snap:medium F1 snap:slow F1 snap:fast F3 F3 snap:ten F3 snap:one Esc"},
        {"viewer-slideshow", "D snap:main F5 +25000 Space Esc"},
        {"type-ahead", "+300 x +2000 Esc Space Enter +1500 x Esc"},
        {"generator-menu", "snap:menu N Esc Left Right F1 Home scan:27 scan:13 scan:65 scan:100"},
        {"quoted-text", "\"Hello, world 555-0123\" Enter \"caf\xc3\xa9 \xe2\x96\x88\xe2\x96\x91\" Tab ShiftTab"},
        {"every-named-key", "F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12 Up Down Left Right Home End PgUp PgDn Ins Del "
                            "Enter Esc Tab ShiftTab Backspace Space Alt+]"},
        {"ctrl-and-alt", "Ctrl+A Ctrl+Z Alt+A Alt+Z Ctrl+1 Alt+a ctrl+a"},
        {"numbers-on-the-edge", "char:0 char:255 char:256 scan:255 scan:-1 char: +0 +1000000000 +1000000001 +-5"},
        {"single-characters", "N y 5 ? + * ' ` ~ \\ | \xe9 \x01"},
        {"snap-names", "snap:a snap: snap:a/b snap:.. snap:\xc3\xa9t\xc3\xa9 snap:x\"y"},
        {"unterminated-quote", "Enter \"no end"},
        {"blanks-of-every-kind", "\tEnter\n\r Esc\x0b\x0c  Space  "},
    };
    // The views point at literals, which outlive the loop; Add copies the bytes before it writes
    // them.
    for (const auto& [name, script] : scripts) corpus.Add(name, script);
}

}  // namespace seeds
