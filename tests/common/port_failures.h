// Serial devices that do not open, made real on this machine: a path with
// no device, a pseudo-terminal whose node no one may open (mode 000), and
// one that another opener holds exclusively (TIOCEXCL). The program's
// connect, kitload and the real port are tried against the same table.
//
// Root opens a mode-000 node and a TIOCEXCL terminal all the same, so the
// opener must be an ordinary user: a test that runs as root becomes the
// user nobody for the open (its effective ids, given back afterwards; a
// child process drops them for good). Where that cannot be done, or the
// node still opens, the case says why and the test skips.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "link/port_open_error.h"

namespace ktx::testing {

// One way for a device not to open, and what its message must say.
struct PortFailureCase {
    std::string name;
    link::PortFailure kind;
    std::vector<std::string> says;  // parts of the reason, in order
};

// The ids of the user nobody, who owns nothing here.
inline constexpr uid_t kNobodyUid = 65534;
inline constexpr gid_t kNobodyGid = 65534;

// The reasons for the three real failures. The group the permission advice
// names is the device's own, which differs from machine to machine: the
// command is checked up to the group.
inline const std::vector<PortFailureCase>& realPortFailures() {
    static const std::vector<PortFailureCase> cases = {
        {"NoSuchDevice",
         link::PortFailure::NoDevice,
         {"o dispositivo não existe (", ").\nDispositivos seriais presentes:"}},
        {"NoPermission",
         link::PortFailure::NoPermission,
         {"sem permissão para usar o dispositivo (",
          "; para usá-lo, entre no grupo com o comando\n", "    sudo adduser $USER ",
          "\ne depois encerre a sessão e entre de novo"}},
        {"InUseByAnother",
         link::PortFailure::Busy,
         {"a porta está em uso por outro programa (", ").\nFeche o programa que a usa"}},
    };
    return cases;
}

// The device of one case, made and held for the test's duration.
class FailingDevice {
public:
    explicit FailingDevice(link::PortFailure kind) {
        if (kind == link::PortFailure::NoDevice) {
            path_ = "/dev/ktx-no-such-port-" + std::to_string(::getpid());
            return;
        }
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
            why_ = std::string("no pseudo-terminal: ") + std::strerror(errno);
            return;
        }
        path_ = name;
        if (kind == link::PortFailure::NoPermission) {
            ::chmod(name, 0);
        } else {
            // Anyone may open it, but for the exclusive hold.
            ::chmod(name, 0666);
            if (::ioctl(slave_, TIOCEXCL) != 0)
                why_ = std::string("TIOCEXCL: ") + std::strerror(errno);
        }
    }
    ~FailingDevice() {
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    FailingDevice(const FailingDevice&) = delete;
    FailingDevice& operator=(const FailingDevice&) = delete;

    // The device's path.
    const std::string& path() const { return path_; }
    // Why the device could not be made; empty when it was.
    const std::string& why() const { return why_; }

private:
    std::string path_;
    std::string why_;
    int master_ = -1;
    int slave_ = -1;
};

// While it lives, the process opens files as the user nobody when it runs as
// root (its effective ids only; the destructor gives root back).
class AsOrdinaryUser {
public:
    AsOrdinaryUser() {
        if (::geteuid() != 0) return;
        if (::setegid(kNobodyGid) != 0 || ::seteuid(kNobodyUid) != 0) {
            why_ = std::string("cannot become the user nobody: ") + std::strerror(errno);
            restore();
            return;
        }
        dropped_ = true;
    }
    ~AsOrdinaryUser() { restore(); }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

    // Why the process could not become an ordinary user; empty when it is one.
    const std::string& why() const { return why_; }

private:
    void restore() {
        if (dropped_ || !why_.empty()) {
            (void)!::seteuid(0);
            (void)!::setegid(0);
        }
        dropped_ = false;
    }
    bool dropped_ = false;
    std::string why_;
};

// Why `device` does not fail as `kind` for an ordinary user here (root
// without the means to drop, a node that opens all the same); empty when it
// does. The errno is the system's, from a plain open.
inline std::string whyNotFailing(const std::string& device, link::PortFailure kind) {
    AsOrdinaryUser user;
    if (!user.why().empty()) return user.why();
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    const int code = fd < 0 ? errno : 0;
    if (fd >= 0) ::close(fd);
    if (link::classifyOpenErrno(code) == kind) return {};
    return "here an ordinary user's open of " + device + " gives " +
           (code ? std::string(std::strerror(code)) : std::string("no error"));
}

// The parts of `text` in order from `from`; the first part missing, or empty.
inline std::string missingPart(const std::string& text, const std::vector<std::string>& parts,
                               size_t from = 0) {
    for (const std::string& part : parts) {
        const size_t at = text.find(part, from);
        if (at == std::string::npos) return part;
        from = at + part.size();
    }
    return {};
}

}  // namespace ktx::testing
