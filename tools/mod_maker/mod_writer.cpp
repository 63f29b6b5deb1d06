#include "tools/mod_maker/mod_writer.h"

#include <stdexcept>
#include <string>

#include "tools/mod_maker/sample_synth.h"

namespace modmaker {

namespace {

void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

// Every number in the file is big-endian; lengths and loop points count 16-bit words.
void PutWord(std::vector<uint8_t>& out, size_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

}  // namespace

std::vector<uint8_t> WriteMod(const Song& song) {
    std::vector<Sample> samples(kMaxInstruments);
    for (int i = 0; i < kMaxInstruments; ++i) {
        if (song.instruments[i]) samples[i] = SynthesiseSample(*song.instruments[i]);
        if (samples[i].data.size() / 2 > 0xFFFF) {
            throw std::length_error("instrument " + std::to_string(i + 1) +
                                    " is longer than a module allows");
        }
    }

    std::vector<uint8_t> out;
    PutText(out, song.title, 20);
    for (int i = 0; i < kMaxInstruments; ++i) {
        const Sample& s = samples[i];
        const auto& in = song.instruments[i];
        PutText(out, in ? in->name : std::string(), 22);
        PutWord(out, s.data.size() / 2);
        out.push_back(in ? static_cast<uint8_t>(in->finetune & 0x0F) : 0);
        out.push_back(in ? static_cast<uint8_t>(in->volume) : 0);
        PutWord(out, s.loopStart / 2);
        PutWord(out, s.loopLength ? s.loopLength / 2 : 1);  // a loop of one word means none
    }
    out.push_back(static_cast<uint8_t>(song.order.size()));
    // 127 is what the common trackers write here; a restart position instead makes readers
    // take the file for an older tracker whose F effects set only the speed, never the tempo.
    out.push_back(127);
    for (int i = 0; i < kMaxOrders; ++i) {
        out.push_back(i < static_cast<int>(song.order.size()) ? static_cast<uint8_t>(song.order[i]) : 0);
    }
    PutText(out, "M.K.", 4);

    for (const Pattern& pattern : song.patterns) {
        for (const Row& row : pattern.rows) {
            for (const Cell& c : row) {
                out.push_back(static_cast<uint8_t>((c.instrument & 0xF0) | (c.period >> 8)));
                out.push_back(static_cast<uint8_t>(c.period));
                out.push_back(static_cast<uint8_t>(((c.instrument & 0x0F) << 4) | c.effect));
                out.push_back(c.param);
            }
        }
    }
    for (const Sample& s : samples) {
        for (int8_t v : s.data) out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

}  // namespace modmaker
