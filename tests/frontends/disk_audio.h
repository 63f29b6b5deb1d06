// A program run on the real clock with the window's sound device writing to SDL's disk driver,
// and the samples that came out, for the sound tests.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/frontends/sdl/sdl_audio.h"
#include "platform/machine/machine.h"
#include "platform/timer.h"
#include "tests/support/files.h"

namespace pc::frontends {

struct DiskRecording {
    std::vector<int16_t> samples;  // mono, signed 16 bits
    double rateHz = 0;
};

// Runs the program to its end and waits until the device has rendered everything up to then.
inline ::testing::AssertionResult RecordThroughDiskAudio(ProgramMain program, DiskRecording& out) {
    std::string file = ::testing::TempDir() + "disk_audio_" + std::to_string(getpid()) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    SdlAudio audio;
    std::string error;
    bool opened = audio.Open(error);
    unsetenv("SDL_AUDIODRIVER");
    if (!opened) return ::testing::AssertionFailure() << "the disk audio device: " << error;
    machine::MachineConfig config;
    config.clock = machine::ClockKind::Real;
    config.mixAudio = true;
    config.audioRateHz = audio.RateHz();
    machine::Machine& m = machine::ResetMachine(config);
    audio.Start(m);
    int status = machine::RunProgram(program);
    int64_t endNs = machine::NowNs(m);
    while (audio.RenderedUpToNs() < endNs) Delay(5);
    audio.Close();
    if (status != 0) return ::testing::AssertionFailure() << "the program ended with " << status;

    std::string bytes = test_support::Slurp(file);
    std::remove(file.c_str());
    out.samples.assign(bytes.size() / 2, 0);
    std::memcpy(out.samples.data(), bytes.data(), out.samples.size() * 2);
    out.rateHz = audio.RateHz();
    return ::testing::AssertionSuccess();
}

}  // namespace pc::frontends
