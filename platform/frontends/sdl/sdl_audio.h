// One SDL audio device fed by the machine's mixer.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine/machine.h"

namespace pc::frontends {

class SdlAudio {
public:
    SdlAudio();
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Opens the device, paused: mono, 16 bit. False, with the reason, when there is none.
    bool Open(std::string& error);
    uint32_t RateHz() const;
    // Starts pulling from the machine's mixer; the machine must have been built with it.
    void Start(machine::Machine& m);
    // The machine time the sound has been rendered up to (-1 before the first block).
    int64_t RenderedUpToNs() const;
    void Close();

    // Opens the device and describes the machine a real front end runs: the real clock, and
    // the sound devices (speaker, FM card, music) only when there is a device to hear them.
    // A missing device is not told here: the program's own menus show what the machine has,
    // and WhyNone keeps the reason for the line after the run.
    machine::MachineConfig OpenForMachine();
    // Why OpenForMachine found no device; empty when it found one.
    const std::string& WhyNone() const { return whyNone_; }

    struct Feed;

private:
    std::unique_ptr<Feed> feed_;
    std::string whyNone_;
};

}  // namespace pc::frontends
