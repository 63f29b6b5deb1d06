/*
 * Runs the program on its own thread, between the timer thread's start and stop, and words how the
 * run ended. The thread stores code_ and failure_ before it sets ended_, so both may be read once
 * Ended() is true or Join has returned. Start serves one run at a time, since assigning over a
 * joinable std::thread ends the process.
 */
#include "platform/frontends/program_runner.h"

#include <pthread.h>

#include <exception>
#include <iostream>

#include "platform/frontends/message_text.h"

namespace pc::frontends {

using namespace pc::machine;

// The thread's lambda holds `this`, so the object waits here until the program is done.
ProgramThread::~ProgramThread() {
    if (thread_.joinable()) thread_.join();
}

void ProgramThread::Start(ProgramMain main, std::function<void()> ended) {
    thread_ = std::thread([this, main, ended = std::move(ended)] {
        pthread_setname_np(pthread_self(), "program");  // as tools that list threads show it
        Machine& m = TheMachine();
        StartTimerThread(m);
        try {
            code_ = RunProgram(main);
        } catch (const std::exception& e) {
            failure_ = e.what();
            code_ = 1;
        }
        StopTimerThread(m);
        ended_.store(true);
        // The thread is still running here, so the callback must not call Join, which would wait
        // for itself.
        if (ended) ended();
    });
}

int ProgramThread::Join() {
    if (thread_.joinable()) thread_.join();
    return code_;
}

std::string RuntimeErrorLine(const Machine& m) {
    static constexpr std::string_view kReport = "Runtime error ";
    for (int row = 0; row < 25; ++row) {
        std::string line;
        // Characters are the even bytes of the cells: row 1, column 2 is at (80 + 2) * 2 = 164.
        for (int col = 0; col < 80; ++col)
            line += static_cast<char>(Load(m.video.text[static_cast<size_t>((row * 80 + col) * 2)]));
        size_t at = line.find(kReport);
        if (at == std::string::npos) continue;
        line = line.substr(at);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        return line;
    }
    return {};
}

void ExplainRun(const std::string& name, const Machine& m, const std::string& whyNoSound) {
    if (std::string words = RunErrorExplanation(m); !words.empty()) std::cerr << name << ": " << words << "\n";
    if (!whyNoSound.empty() && m.music.askedWithoutSound)
        std::cerr << name << ": no sound device could be opened (" << whyNoSound
                  << "), so only \"N  No sound\" was offered; SDL_AUDIODRIVER chooses the sound driver, for example "
                     "SDL_AUDIODRIVER=pulseaudio, pipewire or alsa\n";
}

std::string ProgramName(const char* argv0) {
    std::string name = argv0 && *argv0 ? argv0 : "program";
    size_t slash = name.rfind('/');
    return QuotedForMessage(slash == std::string::npos ? name : name.substr(slash + 1));
}

}  // namespace pc::frontends
