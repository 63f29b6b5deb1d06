/*
 * Feeds typed keys to the machine in order, holding one lock across both the queue check and the
 * push so that Push and HandOver cannot reorder them.
 */
#include "platform/frontends/typed_keys.h"

namespace pc::frontends {

void TypedKeys::Push(machine::KeyPair key) {
    std::lock_guard<std::mutex> hold(lock_);
    if (waiting_.empty() && machine::PushKey(m_, key.character, key.scanCode)) return;
    if (waiting_.size() < kTypedKeysMax) waiting_.push_back(key);
}

void TypedKeys::HandOver() {
    std::lock_guard<std::mutex> hold(lock_);
    // A key leaves the queue only once PushKey accepts it, so a full buffer loses none.
    while (!waiting_.empty() && machine::PushKey(m_, waiting_.front().character, waiting_.front().scanCode))
        waiting_.pop_front();
}

void TypedKeys::Drop() {
    std::lock_guard<std::mutex> hold(lock_);
    waiting_.clear();
}

size_t TypedKeys::Waiting() {
    std::lock_guard<std::mutex> hold(lock_);
    return waiting_.size();
}

}  // namespace pc::frontends
