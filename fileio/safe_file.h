// Writing a file whole or not at all.
//
// Every file the program and its tools write goes through here: the bytes go
// into a temporary file beside the destination, created under a fresh name
// that nobody else holds (never an existing file, never through a link), and
// only when every byte is written and on the disk is that file renamed over
// the destination. A reader sees the old file or the new one, never half of
// one; a failure at any point removes the temporary file and leaves the
// destination as it was.
//
// A destination that is a symbolic link is written through to the file it
// names, and the link stays a link, as editors do. An existing destination
// keeps its permission bits; one that nobody may write is refused rather
// than replaced. A failure says why in the system's own words (errno through
// strerror, in the user's language where the system has it).
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace ktx::fileio {

// Why a write failed; no code when it did not.
struct WriteError {
    int code = 0;           // errno of the step that failed
    std::string reason;     // the system's text for `code`, in the user's language
    bool readOnly = false;  // the destination exists and may not be written

    // True when something failed.
    explicit operator bool() const { return code != 0; }
};

// How a file is put in place.
struct WriteOptions {
    // The data is forced to the disk (fsync) before the rename, and the
    // folder after it, so that a crash leaves the old file or the new one.
    bool sync = true;
    // The old file is removed just before the rename rather than renamed
    // over: ext4 then skips the flush it forces on a replaced file. A reader
    // sees no file for a moment, never half of one.
    bool removeBeforeRename = false;
};

// The system's reason for `code`, as strerror gives it in the current locale.
std::string systemReason(int code);

// A file being written: the temporary file beside the destination, put in
// place by commit(). Dropped without a commit, the temporary file goes.
class SafeFile {
public:
    // Creates the temporary file for `path`; error() tells when it could not.
    explicit SafeFile(const std::string& path, WriteOptions options = {});
    // Removes the temporary file unless it was committed.
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // True while the temporary file is open for writing.
    bool isOpen() const { return fd_ >= 0; }
    // The first failure so far (or of the commit).
    const WriteError& error() const { return error_; }
    // The file the bytes will end in: `path` with its links followed.
    const std::string& target() const { return target_; }
    // The temporary file's name (empty when none was created).
    const std::string& temporaryPath() const { return temporary_; }

    // Appends `bytes`; false (with error()) when they could not all be written.
    bool write(std::string_view bytes);
    // A buffered stream onto the temporary file, for writers that produce
    // their text piece by piece. Owned here; committing flushes it.
    std::FILE* stream();
    // Flushes, syncs and renames the file over the destination. On failure
    // the temporary file is removed and the destination left untouched.
    WriteError commit();
    // Removes the temporary file; the destination is not touched.
    void discard();

private:
    // Finds the destination and creates the temporary file beside it.
    void open(const std::string& path);
    // Records the first failure.
    void fail(int code);
    // The stream's way to the file: write() with the stream's bytes.
    static ssize_t streamWrite(void* cookie, const char* data, size_t size);

    WriteOptions options_;
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
    bool keepMode_ = false;
    unsigned mode_ = 0;
    WriteError error_;
};

// Writes `bytes` as the whole content of `path`.
WriteError writeFile(const std::string& path, std::string_view bytes, WriteOptions options = {});

// Whether `path` could be written now: the checks of a write and a temporary
// file created and removed again, the destination untouched. For asking
// before work that would be lost if the write failed.
WriteError checkWritable(const std::string& path);

// ---- Test seam ----
// Tests make the steps of a write fail as a full disk or a broken device
// would, on any file system, and choose the temporary names.
namespace faults {

// The steps of a write that can be made to fail.
enum class Step { Create, Write, Sync, Rename };

// Returns the errno to fail `step` with, or 0 to let it run.
using Injector = std::function<int(Step step)>;

// Gives the next temporary name's distinguishing part (random by default).
using Namer = std::function<std::string()>;

// Fails the steps `injector` names while it lives (one at a time).
class ScopedInjector {
public:
    // Installs `injector`.
    explicit ScopedInjector(Injector injector);
    // Takes it out again.
    ~ScopedInjector();
};

// Names the temporary files by `namer` while it lives.
class ScopedNamer {
public:
    // Installs `namer`.
    explicit ScopedNamer(Namer namer);
    // Gives the names back to chance.
    ~ScopedNamer();
};

}  // namespace faults

}  // namespace ktx::fileio
