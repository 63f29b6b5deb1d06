// The signals every front end answers: the first end signal taken once and on the pipe, a
// second one ending the process after the last words, a signal the process was started to
// ignore left alone, a call a signal breaks into going on; named wakes and signals on one pipe
// told apart.
#include "platform/frontends/host_signals.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace pc::frontends {
namespace {

// Raises real signals in the test process and checks what comes out of HostSignals and WakePipe.
// An end signal is held for Take, which gives 128 plus its number once and then 0; a caught signal
// also puts its number on the pipe as one byte, in order of arrival among the named wakes. Signal
// actions belong to the whole process, so each test makes its own HostSignals, whose end gives the
// earlier actions back.
TEST(HostSignals, TheFirstEndSignalIsTakenOnceAndEverySignalCaughtArrivesOnThePipe) {
    WakePipe pipe;
    ASSERT_TRUE(pipe.Ok());
    HostSignals signals(&pipe, {SIGWINCH});
    raise(SIGWINCH);
    EXPECT_EQ(signals.Take(), 0) << "not an end signal";
    HostSignals::LeaveInterrupts(true);
    // Raised between the two LeaveInterrupts calls, SIGINT neither counts as an end signal nor
    // leaves a byte: the pipe below holds just SIGWINCH and SIGTERM.
    raise(SIGINT);  // the outside program's
    HostSignals::LeaveInterrupts(false);
    EXPECT_EQ(signals.Take(), 0);
    raise(SIGTERM);
    EXPECT_EQ(signals.Take(), 128 + SIGTERM);
    EXPECT_EQ(signals.Take(), 0);
    uint8_t got[8];
    size_t n = pipe.Read(got, sizeof got);
    EXPECT_EQ(std::vector<uint8_t>(got, got + n), (std::vector<uint8_t>{SIGWINCH, SIGTERM}));
}

TEST(HostSignals, NamedWakesAndSignalsOnOnePipeAreToldApart) {
    WakePipe pipe;
    ASSERT_TRUE(pipe.Ok());
    HostSignals signals(&pipe, {SIGWINCH, SIGCONT});
    pipe.Post(Wake::ProgramEnded);
    raise(SIGHUP);
    pipe.Post(Wake::ScreenChanged);
    raise(SIGWINCH);
    pipe.Post(Wake::RunOver);
    raise(SIGCONT);
    uint8_t got[16];
    size_t n = pipe.Read(got, sizeof got);
    std::vector<int> caught, named;
    for (size_t i = 0; i < n; ++i) (IsSignalByte(got[i]) ? caught : named).push_back(got[i]);
    EXPECT_EQ(caught, (std::vector<int>{SIGHUP, SIGWINCH, SIGCONT}));
    EXPECT_EQ(named, (std::vector<int>{ByteOf(Wake::ProgramEnded), ByteOf(Wake::ScreenChanged), ByteOf(Wake::RunOver)}));
    EXPECT_EQ(signals.Take(), 128 + SIGHUP);
    // Signal numbers take up the range from 1 to NSIG - 1, so the byte of a named wake has to lie
    // outside it.
    for (int sig = 1; sig < NSIG; ++sig) EXPECT_TRUE(IsSignalByte(static_cast<uint8_t>(sig))) << sig;
}

TEST(HostSignalsDeathTest, ASecondEndSignalEndsTheProcessAtOnceAfterTheLastWords) {
    // The statement runs in a child process. Its _exit(0) is reached if the second signal fails to
    // end it, and status 0 then fails the test.
    EXPECT_EXIT(
        {
            HostSignals signals;
            HostSignals::SetLastWords([] {
                if (write(STDERR_FILENO, "last words\n", 11) < 0) {
                }
            });
            raise(SIGHUP);
            raise(SIGTERM);
            _exit(0);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "last words");
}

TEST(HostSignals, ASignalTheProcessWasStartedToIgnoreStaysIgnoredAndEveryActionComesBack) {
    struct sigaction ignore {}, hupBefore{}, termBefore{}, now{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // The ignored action must be in place before HostSignals is made, and the old one is kept to
    // be put back at the end.
    sigaction(SIGHUP, &ignore, &hupBefore);
    sigaction(SIGTERM, nullptr, &termBefore);
    {
        HostSignals signals;
        sigaction(SIGHUP, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
        raise(SIGHUP);
        EXPECT_EQ(signals.Take(), 0);
        sigaction(SIGTERM, nullptr, &now);
        EXPECT_NE(now.sa_handler, termBefore.sa_handler) << "caught while the object lives";
    }
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, termBefore.sa_handler);
    sigaction(SIGHUP, &hupBefore, nullptr);
}

TEST(HostSignals, ACallTheSignalBreaksIntoGoesOn) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    HostSignals signals;
    pthread_t reader = pthread_self();
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Aimed at the reading thread, so that it is the blocked read that gets interrupted; a
        // handler that did not restart calls would make it give -1 with EINTR.
        pthread_kill(reader, SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (write(ends[1], "x", 1) < 0) ADD_FAILURE() << "cannot write";
    });
    char c = 0;
    ssize_t n = read(ends[0], &c, 1);  // blocks until the other thread writes, the signal between
    other.join();
    EXPECT_EQ(n, 1) << "the read went on after the signal";
    EXPECT_EQ(signals.Take(), 128 + SIGTERM);
    close(ends[0]);
    close(ends[1]);
}

}  // namespace
}  // namespace pc::frontends
