// Why a serial port did not open: the system's errno sorted into the cases a
// user can act on, the words for each, the serial devices the system has,
// and the real port's report of real devices that do not open.
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSerialPort>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link/port_open_error.h"
#include "link/qt_serial_port.h"
#include "tests/common/port_failures.h"
#include "tests/common/test_names.h"

namespace ktx::link {
namespace {

namespace fs = std::filesystem;
using ktx::testing::FailingDevice;
using ktx::testing::missingPart;
using ktx::testing::NameBy;
using ktx::testing::PortFailureCase;

// ---- The system's errno, sorted ----

struct ErrnoCase {
    std::string name;
    int code;
    PortFailure kind;
};

const ErrnoCase kErrnoCases[] = {
    {"EACCES", EACCES, PortFailure::NoPermission},
    {"EPERM", EPERM, PortFailure::NoPermission},
    {"ENOENT", ENOENT, PortFailure::NoDevice},
    {"ENODEV", ENODEV, PortFailure::NoDevice},
    {"ENXIO", ENXIO, PortFailure::NoDevice},
    {"EBUSY", EBUSY, PortFailure::Busy},
    {"EIO", EIO, PortFailure::Other},
    {"ENOTTY", ENOTTY, PortFailure::Other},
};

class OpenErrno : public ::testing::TestWithParam<ErrnoCase> {};

// Each errno gives its kind, and the words of that kind with the system's
// reason in them.
TEST_P(OpenErrno, IsSortedAndSaidWithTheSystemsReason) {
    const ErrnoCase& c = GetParam();
    EXPECT_EQ(classifyOpenErrno(c.code), c.kind);
    const PortOpenError e = portOpenError("/dev/ttyUSB0", c.code);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.device, "/dev/ttyUSB0");
    const std::string reason = portOpenReason(e);
    EXPECT_NE(reason.find(std::strerror(c.code)), std::string::npos) << reason;
    const std::string opening = c.kind == PortFailure::NoPermission ? "sem permissão"
                                : c.kind == PortFailure::NoDevice   ? "o dispositivo não existe"
                                : c.kind == PortFailure::Busy
                                    ? "a porta está em uso por outro programa"
                                    : std::strerror(c.code);
    EXPECT_EQ(reason.rfind(opening, 0), 0u) << reason;
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenErrno, ::testing::ValuesIn(kErrnoCases),
                         NameBy<ErrnoCase>{[](const ErrnoCase& c) { return c.name; }});

TEST(PortOpenReason, NoFailureSaysNothing) {
    EXPECT_FALSE(portOpenError("/dev/ttyS0", 0));
    EXPECT_EQ(portOpenReason(PortOpenError{}), "");
}

// The whole advice of a refused device: the command with the device's group
// and the new session it needs.
TEST(PortOpenReason, NoPermissionGivesTheCommandForTheDevicesGroup) {
    PortOpenError e{PortFailure::NoPermission, "/dev/ttyUSB0", "Permissão negada", "uucp", {}};
    EXPECT_EQ(portOpenReason(e),
              "sem permissão para usar o dispositivo (Permissão negada).\n"
              "Ele pertence ao grupo uucp; para usá-lo, entre no grupo com o comando\n"
              "    sudo adduser $USER uucp\n"
              "e depois encerre a sessão e entre de novo, para que a mudança valha.");
}

TEST(PortOpenReason, NoDeviceListsThoseThereAreOrNone) {
    PortOpenError e{PortFailure::NoDevice, "/dev/ttyUSB0", "No such file or directory", {}, {}};
    EXPECT_EQ(portOpenReason(e),
              "o dispositivo não existe (No such file or directory).\n"
              "Dispositivos seriais presentes: nenhum.");
    e.present = {"/dev/ttyS0", "/dev/ttyUSB1 (usb-FTDI_FT232R_A50-if00-port0)"};
    EXPECT_EQ(portOpenReason(e),
              "o dispositivo não existe (No such file or directory).\n"
              "Dispositivos seriais presentes:\n"
              "    /dev/ttyS0\n"
              "    /dev/ttyUSB1 (usb-FTDI_FT232R_A50-if00-port0)");
}

TEST(PortOpenReason, ALockFileOfAnotherProgramIsAPortInUse) {
    EXPECT_EQ(portOpenReason(portLockedError("/dev/ttyUSB0")),
              "a porta está em uso por outro programa.\n"
              "Feche o programa que a usa e tente de novo.");
}

// ---- The serial devices there are ----

class PresentDevices : public ::testing::Test {
protected:
    PresentDevices()
        : root(fs::temp_directory_path() / ("ktx_devs_" + std::to_string(::getpid()))) {
        fs::create_directories(root / "dev" / "serial" / "by-id");
        fs::create_directories(root / "sys");
    }
    ~PresentDevices() override { fs::remove_all(root); }
    void node(const std::string& name) { std::ofstream(root / "dev" / name) << ""; }
    void uartType(const std::string& name, const std::string& type) {
        fs::create_directories(root / "sys" / name);
        std::ofstream(root / "sys" / name / "type") << type << "\n";
    }
    std::vector<std::string> present() {
        return presentSerialDevices((root / "dev").string(), (root / "sys").string());
    }
    std::string dev(const std::string& name) { return (root / "dev" / name).string(); }

    fs::path root;
};

// The legacy ports without a UART (type 0) are left out, the families come
// in order and by number, and an adapter is named by its id.
TEST_F(PresentDevices, AreTheSerialNodesWithHardwareNamedByTheirIds) {
    for (const char* n : {"ttyS0", "ttyS1", "ttyS10", "ttyS2", "ttyUSB0", "ttyUSB12", "ttyUSB2",
                          "ttyACM0", "tty0", "tty1", "ttyprintk", "null", "ttyS", "ttyUSBx"})
        node(n);
    uartType("ttyS0", "4");
    uartType("ttyS1", "0");
    uartType("ttyS2", "0");
    uartType("ttyS10", "4");
    fs::create_symlink("../../ttyUSB2", root / "dev" / "serial" / "by-id" / "usb-FTDI_FT232R-if00");
    EXPECT_EQ(present(), (std::vector<std::string>{dev("ttyS0"), dev("ttyS10"), dev("ttyUSB0"),
                                                   dev("ttyUSB2") + " (usb-FTDI_FT232R-if00)",
                                                   dev("ttyUSB12"), dev("ttyACM0")}));
}

TEST_F(PresentDevices, NoneWhereThereAreNone) {
    node("tty0");
    node("console");
    EXPECT_TRUE(present().empty());
    EXPECT_TRUE(presentSerialDevices((root / "nothing").string(), (root / "sys").string()).empty());
}

// ---- The group that lets users in ----

// The group is the node's own; a node of root's group, or of a group
// without a name, gets the usual one, dialout.
TEST(DeviceGroup, IsTheNodesOwnOrDialout) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file another group needs root";
    const fs::path file = fs::temp_directory_path() / ("ktx_group_" + std::to_string(::getpid()));
    std::ofstream(file) << "";
    struct Case {
        gid_t gid;
        std::string group;
    };
    std::vector<Case> cases = {{0, "dialout"}, {54321, "dialout"}};
    if (const struct group* tty = ::getgrnam("tty")) cases.push_back({tty->gr_gid, "tty"});
    if (const struct group* disk = ::getgrnam("disk")) cases.push_back({disk->gr_gid, "disk"});
    for (const Case& c : cases) {
        ASSERT_EQ(::chown(file.c_str(), 0, c.gid), 0);
        EXPECT_EQ(deviceGroup(file.string()), c.group) << c.gid;
    }
    fs::remove(file);
    EXPECT_EQ(deviceGroup(file.string()), "dialout");  // gone: nothing to read
}

// ---- The real port on real devices ----

class RealPortFailure : public ::testing::TestWithParam<PortFailureCase> {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_port_open_error";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
};

TEST_P(RealPortFailure, SaysWhyInTheSystemsWords) {
    const PortFailureCase& c = GetParam();
    FailingDevice device(c.kind);
    ASSERT_EQ(device.why(), "");
    if (const std::string why = ktx::testing::whyNotFailing(device.path(), c.kind); !why.empty())
        GTEST_SKIP() << why;
    PortOpenError error;
    {
        ktx::testing::AsOrdinaryUser user;
        QtSerialPort port(device.path());
        EXPECT_FALSE(port.open());
        EXPECT_FALSE(port.isOpen());
        error = port.openError();
    }
    EXPECT_EQ(error.kind, c.kind);
    EXPECT_EQ(error.device, device.path());
    const std::string reason = portOpenReason(error);
    EXPECT_EQ(missingPart(reason, c.says), "") << reason;
}

INSTANTIATE_TEST_SUITE_P(Cases, RealPortFailure,
                         ::testing::ValuesIn(ktx::testing::realPortFailures()),
                         NameBy<PortFailureCase>{[](const PortFailureCase& c) { return c.name; }});

// Another program that opened the port with QSerialPort holds its lock file
// (and, on Linux, the device exclusively): the port is in use, for root too.
TEST_F(RealPortFailure, APortOpenedByAnotherIsInUse) {
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    QSerialPort other(QString::fromUtf8(name));
    ASSERT_TRUE(other.open(QIODevice::ReadWrite)) << other.errorString().toStdString();
    QtSerialPort port(name);
    EXPECT_FALSE(port.open());
    EXPECT_EQ(port.openError().kind, PortFailure::Busy);
    EXPECT_EQ(portOpenReason(port.openError()).rfind("a porta está em uso por outro programa", 0),
              0u);
    other.close();
    EXPECT_TRUE(port.open()) << "free again";
    EXPECT_FALSE(port.openError());
    port.close();
    ::close(slave);
    ::close(master);
}

// A file that is no terminal opens, but is no port: the system's words.
TEST_F(RealPortFailure, AFileThatIsNoTerminalSaysTheSystemsReason) {
    const fs::path file = fs::temp_directory_path() / ("ktx_notty_" + std::to_string(::getpid()));
    std::ofstream(file) << "x";
    QtSerialPort port(file.string());
    EXPECT_FALSE(port.open());
    const PortOpenError error = port.openError();
    EXPECT_EQ(error.kind, PortFailure::Other);
    EXPECT_FALSE(error.reason.empty());
    EXPECT_EQ(portOpenReason(error), error.reason);
    fs::remove(file);
}

}  // namespace
}  // namespace ktx::link
