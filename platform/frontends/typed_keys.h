// Keys the window or the terminal has for the program. The BIOS buffer holds 15; what a paste
// brings beyond that waits here and is handed over as the program takes keys, so a paste
// arrives whole and in order.
#pragma once
#include <cstddef>
#include <deque>
#include <mutex>

#include "platform/machine/machine.h"

namespace pc::frontends {

// What the queue holds at most beyond the BIOS buffer; a paste longer than this loses its end.
constexpr size_t kTypedKeysMax = 64 * 1024;

class TypedKeys {
public:
    explicit TypedKeys(machine::Machine& m) : m_(m) {}

    // Into the BIOS buffer when it has room and nothing waits before the key, else behind the
    // keys waiting; a key past the queue's bound is dropped.
    void Push(machine::KeyPair key);
    // As many waiting keys as the BIOS buffer has room for, in order (on the program's flow,
    // when it took a key).
    void HandOver();
    // Drops what waits (the keys were meant for somebody else).
    void Drop();
    size_t Waiting();

private:
    machine::Machine& m_;
    std::mutex lock_;
    std::deque<machine::KeyPair> waiting_;
};

}  // namespace pc::frontends
