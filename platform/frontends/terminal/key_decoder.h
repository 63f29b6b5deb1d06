// The bytes a terminal sends for keys (xterm and VT sequences, UTF-8 text) turned into BIOS
// pairs. A lone Esc is told from the start of a sequence by a short timeout.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontends/bios_keys.h"

namespace pc::frontends {

class KeyDecoder {
public:
    static constexpr int64_t kEscTimeoutNs = 50'000'000;

    // Decodes what it can of the bytes (with those held from before); an unfinished sequence
    // waits for more bytes or for the timeout.
    void Feed(std::string_view bytes, int64_t nowNs, std::vector<KeyPair>& out);
    // Ends an unfinished sequence whose time is up: a lone Esc is the Esc key.
    void Expire(int64_t nowNs, std::vector<KeyPair>& out);
    // When Expire has something to do, or -1.
    int64_t DeadlineNs() const { return held_.empty() ? -1 : heldSinceNs_ + kEscTimeoutNs; }

private:
    void Decode(bool final, std::vector<KeyPair>& out);
    std::string held_;
    int64_t heldSinceNs_ = 0;
};

}  // namespace pc::frontends
