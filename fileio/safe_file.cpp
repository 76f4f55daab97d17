#include "fileio/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace ktx::fileio {

namespace {

faults::Injector& injector() {
    static faults::Injector current;
    return current;
}

faults::Namer& namer() {
    static faults::Namer current;
    return current;
}

// The errno a test wants `step` to fail with, or 0.
int injected(faults::Step step) {
    const faults::Injector& f = injector();
    return f ? f(step) : 0;
}

// strerror_r comes in two kinds; each overload takes the result of one.
[[maybe_unused]] std::string reasonFrom(int result, const char* buffer) {
    return result == 0 ? std::string(buffer) : std::string();
}
[[maybe_unused]] std::string reasonFrom(const char* result, const char*) {
    return result ? std::string(result) : std::string();
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// `path` with every symbolic link of its last part followed, so that a link
// is written through to its file. A link to nothing gives the name it points
// at (the file is then created there).
std::string followLinks(const std::string& path, int& code) {
    std::string p = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) {
            code = errno == ENOENT ? 0 : errno;
            return p;
        }
        if (!S_ISLNK(st.st_mode)) return p;
        std::string link(size_t(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
        const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
        if (n < 0) {
            code = errno;
            return p;
        }
        link.resize(size_t(n));
        p = link.front() == '/' ? link : folderOf(p) + "/" + link;
    }
    code = ELOOP;
    return p;
}

// A fresh distinguishing part for a temporary name.
std::string randomPart() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
    return text;
}

// Writes all of `data` to `fd`, through the test seam.
bool writeAll(int fd, const char* data, size_t size, int& code) {
    while (size > 0) {
        if (int e = injected(faults::Step::Write)) {
            code = e;
            return false;
        }
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            code = errno;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

std::string systemReason(int code) {
    char buffer[256] = {};
    std::string text = reasonFrom(::strerror_r(code, buffer, sizeof buffer), buffer);
    return text.empty() ? "erro " + std::to_string(code) : text;
}

SafeFile::SafeFile(const std::string& path, WriteOptions options) : options_(options) {
    open(path);
}

void SafeFile::open(const std::string& path) {
    int code = 0;
    target_ = followLinks(path, code);
    if (code) return fail(code);
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fail(EISDIR);
        // The permission bits say no (root may write anything, but a file
        // made read-only is not to be replaced by a save), or the system does.
        if ((st.st_mode & 0222) == 0 || (::access(target_.c_str(), W_OK) != 0 && errno == EACCES)) {
            fail(EACCES);
            error_.readOnly = true;
            return;
        }
        keepMode_ = true;
        mode_ = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return fail(errno);
    }
    // A name nobody holds: O_EXCL refuses any existing name, a link
    // included, so nothing else is ever opened or followed.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const faults::Namer& name = namer();
        std::string temporary = target_ + "." + (name ? name() : randomPart()) + ".tmp";
        if (int e = injected(faults::Step::Create)) return fail(e);
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temporary_ = std::move(temporary);
            break;
        }
        if (errno != EEXIST) return fail(errno);
    }
    if (fd_ < 0) return fail(EEXIST);
    if (keepMode_ && ::fchmod(fd_, mode_) != 0) fail(errno);
}

SafeFile::~SafeFile() {
    discard();
}

void SafeFile::fail(int code) {
    if (error_) return;
    error_.code = code;
    error_.reason = systemReason(code);
}

bool SafeFile::write(std::string_view bytes) {
    if (error_ || fd_ < 0) return false;
    int code = 0;
    if (!writeAll(fd_, bytes.data(), bytes.size(), code)) {
        fail(code);
        return false;
    }
    return true;
}

ssize_t SafeFile::streamWrite(void* cookie, const char* data, size_t size) {
    auto* self = static_cast<SafeFile*>(cookie);
    if (!self->write(std::string_view(data, size))) {
        errno = self->error_.code;
        return -1;
    }
    return ssize_t(size);
}

std::FILE* SafeFile::stream() {
    if (stream_ || fd_ < 0) return stream_;
    cookie_io_functions_t io{};
    io.write = &SafeFile::streamWrite;
    stream_ = ::fopencookie(this, "w", io);
    if (!stream_) fail(errno);
    return stream_;
}

WriteError SafeFile::commit() {
    if (stream_) {
        if (std::fflush(stream_) != 0) fail(errno ? errno : EIO);
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (fd_ < 0 && !error_) fail(EBADF);
    if (!error_ && options_.sync) {
        if (int e = injected(faults::Step::Sync)) {
            fail(e);
        } else if (::fsync(fd_) != 0) {
            fail(errno);
        }
    }
    if (fd_ >= 0) {
        // Some file systems report a failed write only here.
        if (::close(fd_) != 0) fail(errno);
        fd_ = -1;
    }
    if (!error_) {
        if (options_.removeBeforeRename) ::unlink(target_.c_str());
        if (int e = injected(faults::Step::Rename)) {
            fail(e);
        } else if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
            fail(errno);
        }
    }
    if (error_) {
        discard();
        return error_;
    }
    temporary_.clear();
    if (options_.sync) {
        // The rename itself on the disk; a folder that cannot be synced
        // still holds the new file.
        const int dir = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return {};
}

void SafeFile::discard() {
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

WriteError writeFile(const std::string& path, std::string_view bytes, WriteOptions options) {
    SafeFile file(path, options);
    file.write(bytes);
    return file.commit();
}

WriteError checkWritable(const std::string& path) {
    SafeFile file(path);
    WriteError error = file.error();
    file.discard();
    return error;
}

namespace faults {

ScopedInjector::ScopedInjector(Injector f) {
    injector() = std::move(f);
}

ScopedInjector::~ScopedInjector() {
    injector() = nullptr;
}

ScopedNamer::ScopedNamer(Namer f) {
    namer() = std::move(f);
}

ScopedNamer::~ScopedNamer() {
    namer() = nullptr;
}

}  // namespace faults

}  // namespace ktx::fileio
