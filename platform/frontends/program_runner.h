// Runs the program on a thread of its own with the real clock's timer thread, so that the
// front end's own thread stays free to draw and to read input.
#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "platform/machine/machine.h"

namespace pc::frontends {

class ProgramThread {
public:
    ~ProgramThread();
    // `ended` runs on the program's thread once the program and its exit chain are done.
    void Start(ProgramMain main, std::function<void()> ended);
    bool Ended() const { return ended_.load(); }
    int Join();  // the exit code
    // A failure the program did not report itself (an exception out of it).
    const std::string& Failure() const { return failure_; }

private:
    std::thread thread_;
    std::atomic<bool> ended_{false};
    int code_ = 0;
    std::string failure_;
};

// The run-time error report on the text screen ("Runtime error ..."), or empty.
std::string RuntimeErrorLine(const machine::Machine& m);

// The lines a real front end writes on standard error once the run is over and the screen is
// given back: what the run-time error the run ended with means, and, when the program offered
// its sound outputs without a device to play them (whyNoSound, SDL's reason), why and how to
// choose another driver.
void ExplainRun(const std::string& name, const machine::Machine& m, const std::string& whyNoSound);

// The name of the program for messages: the last part of argv[0], quoted for a terminal.
std::string ProgramName(const char* argv0);

}  // namespace pc::frontends
