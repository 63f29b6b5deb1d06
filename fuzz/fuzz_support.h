// What the fuzz targets share: a way to stop on a broken rule with a line saying which,
// checks kept out of the coverage the fuzzer steers by, and a directory of the target's own
// for the files it reads through the DOS services.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/console.h"
#include "platform/machine/machine.h"

// Code that only checks a run's result: its branches tell the fuzzer nothing about the
// code under test, and counting them would cost most of the run in the cheap targets.
#define FUZZ_UNCOVERED __attribute__((no_sanitize("coverage")))

namespace fuzz {

// What a stop clears away first (the private directory, which an abort would leave).
inline void (*cleanUpBeforeStop)() = nullptr;

[[noreturn]] inline void Fail(std::string_view what) {
    std::fprintf(stderr, "fuzz: %.*s\n", static_cast<int>(what.size()), what.data());
    if (cleanUpBeforeStop) cleanUpBeforeStop();
    std::abort();
}

// Text memory past the 80x25 screen, which nothing may write.
FUZZ_UNCOVERED inline std::vector<uint8_t> TextPastTheScreen(const pc::machine::Machine& m) {
    std::vector<uint8_t> bytes(m.video.text.size() - pc::kScreenBytes);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = pc::machine::Load(m.video.text[pc::kScreenBytes + i]);
    return bytes;
}

// Adds a flag of libFuzzer's to the arguments from LLVMFuzzerInitialize, unless one of its
// name ("-name=") was given.
inline void AddFlagUnlessGiven(int* argc, char*** argv, const std::string& name, const std::string& value) {
    static std::vector<std::vector<std::string>> words;  // every call's own, kept for the run
    static std::vector<std::vector<char*>> pointers;
    std::vector<std::string>& mine = words.emplace_back(*argv, *argv + *argc);
    bool given = false;
    for (const std::string& w : mine) given |= w.rfind(name + "=", 0) == 0;
    if (!given) mine.push_back(name + "=" + value);
    std::vector<char*>& list = pointers.emplace_back();
    for (std::string& w : mine) list.push_back(w.data());
    list.push_back(nullptr);
    *argc = static_cast<int>(mine.size());
    *argv = list.data();
}

// The DOS services work on the current directory. Each run moves into this one and back out,
// so that the corpus and the crash files stay where the caller put them; a crash inside a
// run names the caller's directory for its file unless a prefix was given.
class PrivateDirectory {
public:
    // From LLVMFuzzerInitialize: makes the directory (in memory when /dev/shm is there) and
    // adds an absolute -artifact_prefix to the arguments when they have none.
    static void Start(int* argc, char*** argv, const char* tag) {
        for (const std::string& base : {std::string("/dev/shm"), std::filesystem::temp_directory_path().string()}) {
            std::string pattern = base + "/" + tag + "_XXXXXX";
            if (mkdtemp(pattern.data())) {
                Path() = pattern;
                break;
            }
        }
        char cwd[PATH_MAX];
        if (Path().empty() || !getcwd(cwd, sizeof cwd)) Fail("cannot make a private directory");
        Caller() = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        Own() = open(Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (Caller() < 0 || Own() < 0) Fail("cannot open the private directory");
        std::atexit(Remove);
        cleanUpBeforeStop = Remove;

        AddFlagUnlessGiven(argc, argv, "-artifact_prefix", std::string(cwd) + "/");
    }

    static void Enter() {
        if (fchdir(Own()) != 0) Fail("cannot enter the private directory");
    }
    static void Leave() {
        if (fchdir(Caller()) != 0) Fail("cannot go back to the caller's directory");
    }

    // Removes everything inside it (the caller is inside).
    static void Empty() {
        std::error_code e;
        for (const auto& entry : std::filesystem::directory_iterator(Path(), e)) {
            std::filesystem::remove_all(entry.path(), e);
            if (e) Fail("cannot empty the private directory");
        }
    }

    static void WriteFile(const char* name, const uint8_t* data, size_t size) {
        FILE* f = std::fopen(name, "wb");
        if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
            Fail("cannot write a file in the private directory");
    }

private:
    static std::string& Path() {
        static std::string path;
        return path;
    }
    static int& Caller() {
        static int fd = -1;
        return fd;
    }
    static int& Own() {
        static int fd = -1;
        return fd;
    }
    static void Remove() {
        std::error_code ignored;
        if (!Path().empty()) std::filesystem::remove_all(Path(), ignored);
    }
};

}  // namespace fuzz
