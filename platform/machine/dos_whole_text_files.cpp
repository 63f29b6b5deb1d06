// Text files put in place whole: written beside their name and renamed over it at the close,
// so that an earlier file of the name stays whole until then.
#include <unistd.h>

#include <cstdio>

#include "platform/machine/dos_text_file.h"
#include "platform/machine/host_directory_disk.h"

namespace pc {

using namespace pc::machine;

namespace {

// A fresh file beside host, so that the rename which puts it in place stays on one file system.
int CreateBeside(const std::string& host, TextFile::Impl& file) {
    int fd = -1;
    std::string staged;
    if (int error = TheDisk().CreateBeside(host, TheMachine().files.stagedFiles, fd, staged)) return error;
    file.stagedName = staged;
    if (int error = StreamOf(fd, "wb", file.fp)) {
        unlink(staged.c_str());
        file.stagedName.clear();
        return error;
    }
    return 0;
}

}  // namespace

int TryRewriteWhole(TextFile& f, std::string_view name) {
    std::string host;
    int error = StartCreate(f, name, host);
    const std::string& dosName = f.impl->dosName;
    if (!error) error = TheDisk().Replaceable(host);
    if (!error) error = CreateBeside(host, *f.impl);
    if (!error) f.impl->finalName = host;
    LogFile("create", dosName.empty() ? name : dosName, error);
    return error;
}

int TryWriteText(TextFile& f, std::string_view text) { return Put(f, text); }

void Discard(TextFile& f) {
    f.impl->reader.reset();
    if (f.impl->fp) std::fclose(f.impl->fp);
    f.impl->fp = nullptr;
    if (!f.impl->stagedName.empty()) unlink(f.impl->stagedName.c_str());
    f.impl->stagedName.clear();
}

namespace machine {

// On any failure the staged file is removed and the earlier file stays as it was. The data
// reach the disk before the rename, so that no crash leaves an empty file under the name.
int PutInPlace(TextFile::Impl& file) {
    bool failed = std::ferror(file.fp) != 0;
    if (std::fflush(file.fp) != 0 || fsync(fileno(file.fp)) != 0) failed = true;
    if (std::fclose(file.fp) != 0) failed = true;
    file.fp = nullptr;
    int error = failed ? dos_error::kDiskWrite : 0;
    if (!error) {
        if (int e = TheDisk().Rename(file.stagedName, file.finalName)) error = ErrnoToDos(e);
    }
    if (error) unlink(file.stagedName.c_str());
    file.stagedName.clear();
    return error;
}

}  // namespace machine
}  // namespace pc
