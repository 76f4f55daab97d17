#include <gtest/gtest.h>

#include <chrono>
#include <pty.h>
#include <unistd.h>

#include <QCoreApplication>

#include "link/link.h"
#include "link/qt_serial_port.h"
#include "tests/link/link_test_host.h"

using namespace ktx::link;

namespace {

int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

class QtSerialPortTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) app = new QCoreApplication(argc, argv);
    }
    static inline QCoreApplication* app = nullptr;
};

TEST_F(QtSerialPortTest, MissingDeviceDoesNotOpen) {
    QtSerialPort port("/dev/ktx-no-such-port");
    EXPECT_FALSE(port.open());
    EXPECT_FALSE(port.isOpen());
    uint32_t status = 0;
    EXPECT_FALSE(port.modemStatus(status));
    port.close();  // closing a closed port does nothing
}

// A pseudo-terminal has no modem lines: DSR never changes, so a send runs
// out of polls and tears the link down.
TEST_F(QtSerialPortTest, SendOnAPseudoTerminalTimesOutIntoDisconnected) {
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    QtSerialPort port(name);
    ASSERT_TRUE(port.open());
    uint32_t status = 0;
    EXPECT_FALSE(port.modemStatus(status));

    SharedState state;
    state.Link_State = kLinkAnswered;
    ktx::link::test_support::RecordingHost host(&port, &state);
    Link link(port, state, host);
    link.Tx_Command = '*';
    EXPECT_FALSE(link.Espera_Tx_Data(true));
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(state.Link_State, kLinkDisconnected);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"tearDown", "Erro de Comunicação!"}));
    close(master);
    close(slave);
}

// Bytes written by the other end of the line are seen inside a busy poll.
TEST_F(QtSerialPortTest, BytesFromTheLineAreSeenByPolling) {
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    QtSerialPort port(name);
    ASSERT_TRUE(port.open());
    ASSERT_EQ(write(master, "Py", 2), 2);
    // The kernel passes the bytes across on its own time; the poll must see
    // them once they are there (only a hang reaches the bound).
    int n = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (n < 2 && std::chrono::steady_clock::now() < until) n = port.inputCount();
    EXPECT_EQ(n, 2);
    EXPECT_EQ(port.read(1), std::vector<uint8_t>{'P'});
    port.transmitChar(0x2A);
    char c = 0;
    ASSERT_EQ(::read(master, &c, 1), 1);
    EXPECT_EQ(c, 0x2A);
    close(master);
    close(slave);
}

}  // namespace
