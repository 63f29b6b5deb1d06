/*
 * Walks the song row by row as it plays and adds up the length of each row. It starts from the
 * default speed and tempo and takes changes from effects alone, which is where the parser puts a
 * song's own speed and tempo.
 */
#include "tools/mod_maker/song_length.h"

namespace modmaker {

double SongLengthMs(const Song& song) {
    int speed = kDefaultSpeed, tempo = kDefaultTempo;
    double ms = 0;
    size_t position = 0;
    int row = 0;
    while (position < song.order.size()) {
        const Row& cells = song.patterns[song.order[position]].rows[row];
        int breakRow = -1, jumpTo = -1;
        for (const Cell& c : cells) {
            if (c.effect == 0xF && c.param > 0) (c.param < 32 ? speed : tempo) = c.param;
            // The two hex digits are read as decimal ones: 0x32 gives row 32, not 50.
            if (c.effect == 0xD) breakRow = (c.param >> 4) * 10 + (c.param & 0x0F);
            if (c.effect == 0xB) jumpTo = c.param;
        }
        // A tick lasts 2.5 s / tempo: 20 ms at 125.
        ms += speed * 2500.0 / tempo;
        if (jumpTo >= 0) {
            if (jumpTo <= static_cast<int>(position)) break;
            position = static_cast<size_t>(jumpTo);
            row = breakRow >= 0 ? breakRow : 0;
        } else if (breakRow >= 0) {
            ++position;
            row = breakRow;
        } else if (++row == kRowsPerPattern) {
            ++position;
            row = 0;
        }
    }
    return ms;
}

}  // namespace modmaker
