#include "link/port_open_error.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <tuple>

#include "fileio/safe_file.h"

#if defined(__unix__) || defined(__APPLE__)
#include <grp.h>
#include <sys/stat.h>
#endif

namespace ktx::link {

namespace {

namespace fs = std::filesystem;

constexpr const char* kDefaultGroup = "dialout";

// The families of serial devices listed, in the order they are listed.
constexpr const char* kFamilies[] = {"ttyS", "ttyUSB", "ttyACM", "ttyAMA"};

// The family index and number of a device name ("ttyUSB3": 1, 3); false for
// any other name.
bool serialName(const std::string& name, size_t& family, unsigned long& number) {
    for (size_t f = 0; f < std::size(kFamilies); ++f) {
        const std::string prefix = kFamilies[f];
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        if (digits.size() > 6) continue;
        family = f;
        number = std::stoul(digits);
        return true;
    }
    return false;
}

// Whether the kernel found a UART behind a /dev/ttyS node: the legacy ports
// exist as nodes whether or not the machine has them, and the serial core
// gives the ones without hardware the type 0 (PORT_UNKNOWN). A node the
// serial core does not describe is kept.
bool hasUart(const fs::path& sysTtyDir, const std::string& name) {
    std::ifstream type(sysTtyDir / name / "type");
    int value = 0;
    if (!(type >> value)) return true;
    return value != 0;
}

}  // namespace

PortFailure classifyOpenErrno(int code) {
    switch (code) {
        case 0:
            return PortFailure::None;
        case EACCES:
        case EPERM:
            return PortFailure::NoPermission;
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return PortFailure::NoDevice;
        case EBUSY:
            return PortFailure::Busy;
        default:
            return PortFailure::Other;
    }
}

PortOpenError portOpenError(const std::string& device, int code) {
    PortOpenError e;
    e.kind = classifyOpenErrno(code);
    if (e.kind == PortFailure::None) return e;
    e.device = device;
    e.reason = fileio::systemReason(code);
    if (e.kind == PortFailure::NoPermission) e.group = deviceGroup(device);
    if (e.kind == PortFailure::NoDevice) e.present = presentSerialDevices();
    return e;
}

PortOpenError portLockedError(const std::string& device) {
    PortOpenError e;
    e.kind = PortFailure::Busy;
    e.device = device;
    return e;
}

std::string deviceGroup(const std::string& device) {
#if defined(__unix__) || defined(__APPLE__)
    struct stat node {};
    if (::stat(device.c_str(), &node) != 0 || node.st_gid == 0) return kDefaultGroup;
    struct group entry {};
    struct group* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(node.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->gr_name || !*found->gr_name)
        return kDefaultGroup;
    return found->gr_name;
#else
    (void)device;
    return kDefaultGroup;
#endif
}

std::vector<std::string> presentSerialDevices(const std::string& devDir,
                                              const std::string& sysTtyDir) {
    std::error_code ec;
    // The names /dev/serial/by-id gives the devices (USB adapters by maker
    // and serial number), by the device they lead to.
    std::map<std::string, std::string> idOf;
    for (const auto& link : fs::directory_iterator(fs::path(devDir) / "serial" / "by-id", ec)) {
        std::error_code linkError;
        const fs::path target = fs::read_symlink(link.path(), linkError);
        if (linkError) continue;
        const std::string name = target.filename().string();
        if (!idOf.count(name)) idOf[name] = link.path().filename().string();
    }
    struct Found {
        size_t family;
        unsigned long number;
        std::string name;
    };
    std::vector<Found> found;
    for (const auto& entry : fs::directory_iterator(devDir, ec)) {
        const std::string name = entry.path().filename().string();
        size_t family = 0;
        unsigned long number = 0;
        if (!serialName(name, family, number)) continue;
        if (family == 0 && !hasUart(sysTtyDir, name)) continue;
        found.push_back({family, number, name});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.family, a.number) < std::tie(b.family, b.number);
    });
    std::vector<std::string> out;
    for (const Found& f : found) {
        std::string text = (fs::path(devDir) / f.name).string();
        if (auto it = idOf.find(f.name); it != idOf.end()) text += " (" + it->second + ")";
        out.push_back(std::move(text));
    }
    return out;
}

std::string portOpenReason(const PortOpenError& error) {
    // The caller names the port and its device before these words.
    const std::string why = error.reason.empty() ? std::string() : " (" + error.reason + ")";
    switch (error.kind) {
        case PortFailure::None:
            return {};
        case PortFailure::NoPermission: {
            const std::string group = error.group.empty() ? kDefaultGroup : error.group;
            return "sem permissão para usar o dispositivo" + why + ".\nEle pertence ao grupo " +
                   group +
                   "; para usá-lo, entre no grupo com o comando\n"
                   "    sudo adduser $USER " +
                   group + "\ne depois encerre a sessão e entre de novo, para que a mudança valha.";
        }
        case PortFailure::NoDevice: {
            std::string text =
                "o dispositivo não existe" + why + ".\nDispositivos seriais presentes:";
            if (error.present.empty()) return text + " nenhum.";
            for (const std::string& d : error.present) text += "\n    " + d;
            return text;
        }
        case PortFailure::Busy:
            return "a porta está em uso por outro programa" + why +
                   ".\nFeche o programa que a usa e tente de novo.";
        case PortFailure::Other:
            break;
    }
    return error.reason.empty() ? "erro desconhecido" : error.reason;
}

}  // namespace ktx::link
