// A disk that fills up: a small tmpfs mounted on a folder of its own, for
// the tests of a full disk with the system's real ENOSPC. Mounting needs
// root (or a mount namespace); where it is not permitted the disk says so
// and the test skips.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ktx::testing {

class SmallDisk {
public:
    // Mounts a tmpfs of `bytes` on a new folder under the system's temporary folder.
    explicit SmallDisk(size_t bytes = 64 * 1024) {
        char folder[] = "/tmp/ktx_small_disk_XXXXXX";
        if (!::mkdtemp(folder)) {
            why_ = std::strerror(errno);
            return;
        }
        path_ = folder;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
        if (::mount("tmpfs", folder, "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            why_ = std::string("mounting a tmpfs is not permitted here: ") + std::strerror(errno);
            ::rmdir(folder);
            return;
        }
        mounted_ = true;
    }
    // Unmounts it (lazily, should a file still be open) and removes the folder.
    ~SmallDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        if (!path_.empty()) ::rmdir(path_.c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // True when the disk is there.
    bool mounted() const { return mounted_; }
    // Why it is not.
    const std::string& why() const { return why_; }
    // The folder it is mounted on.
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string why_;
    bool mounted_ = false;
};

}  // namespace ktx::testing
