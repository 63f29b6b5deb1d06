// Seeds of the crunched-screen target: the generator's fifteen screens as the build crunched
// them, each behind the cell it is drawn at, and a few made by hand for the codes and edges.
// A seed is the start column, the start row, then the stream.
#include "appgen/console/crunched_screen.h"
#include "appgen/screens/crunched_screens.h"
#include "fuzz/seeds/seeds.h"

namespace seeds {

namespace {

void Add(Corpus& corpus, const std::string& name, uint8_t column, uint8_t row, const Bytes& stream) {
    Bytes seed{column, row};
    seed.insert(seed.end(), stream.begin(), stream.end());
    corpus.Add(name, seed);
}

void Add(Corpus& corpus, const std::string& name, uint8_t column, uint8_t row,
         const appgen::screens::Crunched& screen) {
    Add(corpus, name, column, row, Bytes(screen.bytes, screen.bytes + screen.length));
}

}  // namespace

void CrunchedSeeds(Corpus& corpus) {
    namespace s = appgen::screens;
    Add(corpus, "title", 1, 1, s::kTitle);
    Add(corpus, "menu", 1, 1, s::kMenu);
    Add(corpus, "goodbye", 1, 1, s::kGoodbye);
    Add(corpus, "form", 1, 1, s::kFormScreen);
    Add(corpus, "dialog", 3, 8, s::kDialogBox);
    for (int i = 0; i < 5; ++i) {
        Add(corpus, "intro-" + std::to_string(i), 1, 1, s::kIntroPages[i]);
        Add(corpus, "thanks-" + std::to_string(i), 4, 14, s::kThankYouLetters[i]);
    }
    // The menu drawn from the middle of the screen: most of it falls past the end.
    Add(corpus, "menu-from-the-middle", 40, 13, s::kMenu);

    namespace c = appgen::crunch;
    Add(corpus, "colours-and-blink", 1, 1,
        {c::kLastForeground, 'A', c::kFirstBackground + 1, 'B', c::kLastBackground, 'C', c::kBlinkToggle, 'D',
         c::kBlinkToggle, 'E', 28, 29, 30, 31, 'F'});
    Add(corpus, "runs", 1, 1, {c::kBlankRun, 10, 'x', c::kCharRun, 78, 0xDB, c::kNewLine, c::kCharRun, 255, '-'});
    Add(corpus, "runs-cut-before-their-operands", 1, 1, {'a', c::kCharRun, 5});
    Add(corpus, "new-lines-past-the-bottom", 70, 24,
        {'a', c::kNewLine, 'b', c::kNewLine, 'c', c::kNewLine, 'd', c::kCharRun, 200, 'e'});
    Add(corpus, "start-past-the-screen", 81, 26, {'a', c::kBlankRun, 3, 'b'});
    Add(corpus, "start-at-zero", 0, 0, {'a', c::kNewLine, 'b'});
}

}  // namespace seeds
