// The least this machine lets a waiting state cost when the screen changes as often as in the
// generator's form editor, whose spinner turns every 20 ms (1000 polls of 5 us, then 15 ms):
// threads that do nothing but wake at the paces such a state has. One wakes 50 times a second
// (the program), first alone, then writing the spinner's one cell to standard output each time
// (the terminal's drawing, at its least); one wakes 18.2 times a second (the timer tick, whose
// handler runs on every tick); one 25 times a second (a sound device's buffer). Each thread's
// share of one core and the whole are printed on standard error, so that the cells can go to
// the terminal being measured:
//
//   bench_pace_floor [SECONDS] 2>report     (run in the terminal, 6 s by default)
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace {

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Wakes every `periodNs` on a steady schedule until `stop`, writing `cell` (when there is one)
// each time; gives the thread's CPU seconds.
double Pace(long periodNs, std::string_view cell, const std::atomic<bool>& stop) {
    const double start = ThreadCpuSeconds();
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (!stop.load()) {
        next.tv_nsec += periodNs;
        while (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        if (!cell.empty() && write(STDOUT_FILENO, cell.data(), cell.size()) < 0) break;
    }
    return ThreadCpuSeconds() - start;
}

struct Shares {
    double program = 0, timer = 0, sound = 0;
};

Shares Measure(double seconds, bool drawing) {
    // Cursor to row 10, column 40, yellow on black, a right-pointing triangle.
    static constexpr std::string_view kCell = "\x1b[10;40H\x1b[33;40m\xe2\x96\xba";
    std::atomic<bool> stop{false};
    double program = 0, timer = 0, sound = 0;
    std::thread p([&] { program = Pace(20'000'000, drawing ? kCell : std::string_view{}, stop); });
    std::thread t([&] { timer = Pace(54'925'000, {}, stop); });
    std::thread s([&] { sound = Pace(40'000'000, {}, stop); });
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop.store(true);
    p.join();
    t.join();
    s.join();
    const double percent = 100.0 / seconds;
    return {program * percent, timer * percent, sound * percent};
}

void Report(const char* what, const Shares& s) {
    std::fprintf(stderr, "  %-44s %5.2f %%   program %.2f  timer %.2f  sound %.2f\n", what,
                 s.program + s.timer + s.sound, s.program, s.timer, s.sound);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 6.0;
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: bench_pace_floor [SECONDS] 2>report\n");
        return 2;
    }
    const Shares quiet = Measure(seconds, false);
    const Shares drawing = Measure(seconds, true);
    std::fprintf(stderr, "\nthe least a state with a spinner can cost here, %.0f s each: share of one core\n", seconds);
    Report("wakes at 50, 18.2 and 25 a second:", quiet);
    Report("the same, one cell written 50 times a second:", drawing);
    return 0;
}
