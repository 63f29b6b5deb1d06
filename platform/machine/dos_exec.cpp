// Running an outside program of the disk and waiting for it, with the end signals passed on to
// it.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <vector>

#include "platform/dos.h"
#include "platform/machine/dos_names.h"
#include "platform/machine/machine.h"
#include "platform/machine/pack_disk.h"

extern char** environ;

namespace pc {

using namespace pc::machine;

namespace {

// Whether SIGXFSZ had its default action before IgnoreFileSizeSignal: a disposition of the
// whole process, which an outside program inherits and gets back.
std::atomic<bool> fileSizeSignalWasDefault{false};

// Starts the outside program with SIGXFSZ as the process found it.
int Spawn(pid_t& pid, const std::string& path, std::vector<char*>& argv) {
    posix_spawnattr_t attributes;
    if (int e = posix_spawnattr_init(&attributes)) return e;
    if (fileSizeSignalWasDefault.load()) {
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGXFSZ);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }
    int result = posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return result;
}

}  // namespace

int Exec(std::string_view program, std::string_view argument) {
    Machine& m = TheMachine();
    CatchUp(m);
    std::string dosName = CanonicalDosName(program);
    LogEvent("exec", dosName + " " + std::string(argument));
    auto entry = dosName.empty() ? std::nullopt : FindEntry(dosName);
    if (!entry || (entry->attributes & attr::kDirectory)) return dos_error::kFileNotFound;
    // Nothing of a pack in memory (an archive's files) is ever run.
    std::optional<std::string> runnable = TheDisk().ProgramPath(entry->hostName);
    if (!runnable) return dos_error::kFileNotFound;
    std::string path = std::move(*runnable);
    std::string arg(argument);
    if (auto target = FindEntry(arg)) arg = target->hostName;
    if (!arg.empty() && arg[0] == '-') arg = "./" + arg;  // a name, never an option
    std::vector<char*> argv = {path.data(), arg.data(), nullptr};
    if (m.hooks.execBegin) m.hooks.execBegin();
    pid_t pid = 0;
    int result = 0;
    {
        // Once an end was asked for, the signal that asked may already have been passed on:
        // the program is not started then, or nothing would end it.
        std::lock_guard<std::mutex> hold(m.files.outsideLock);
        if (m.endRequested.load() && !m.exiting) result = ECANCELED;
        else result = Spawn(pid, path, argv);
        if (result == 0) m.files.outsidePid = pid;
    }
    if (result == 0) {
        // Wait for its end without reaping it, and forget its number before it is reaped.
        siginfo_t info{};
        while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        {
            std::lock_guard<std::mutex> hold(m.files.outsideLock);
            m.files.outsidePid = 0;
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (m.hooks.execEnd) m.hooks.execEnd();
    CheckEnd(m);  // an end asked for while it ran (a signal passed on to it) comes now
    return result == 0 ? 0 : dos_error::kFileNotFound;
}

}  // namespace pc

namespace pc::machine {

void SignalOutsideProgram(Machine& m, int signalNumber) {
    std::lock_guard<std::mutex> hold(m.files.outsideLock);
    if (m.files.outsidePid > 0) kill(m.files.outsidePid, signalNumber);
}

void IgnoreFileSizeSignal() {
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGXFSZ, &ignore, &old) == 0 && old.sa_handler == SIG_DFL) fileSizeSignalWasDefault.store(true);
}

}  // namespace pc::machine
