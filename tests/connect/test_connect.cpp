// Connecting and disconnecting, through the real link code, against the
// virtual kit (and a scripted kit where the kit must misbehave).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QSerialPort>
#include <chrono>
#include <memory>
#include <pty.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include "app/captions.h"
#include "app/connection.h"
#include "app/menus.h"
#include "app/router.h"
#include "app/tela_inicial.h"
#include "platform/test_platform.h"
#include "controls/edit_byte_vn.h"
#include "controls/edit_word_vn.h"
#include "controls/vcl_label.h"
#include "controls/vcl_panel.h"
#include "kit/virtual_kit.h"
#include "link/port_factory.h"
#include "link/port_open_error.h"
#include "link/qt_serial_port.h"
#include "link/scripted_peer.h"
#include "link/ui/conect.h"
#include "tests/common/port_failures.h"
#include "tests/common/test_names.h"
#include "views/program_memo.h"
#include "views/program_view.h"
#include "views/ram_views.h"
#include "views/register_panel.h"

using namespace ktx;
using namespace ktx::app;
using namespace ktx::platform;
namespace c = ktx::app::captions;

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "test_connect";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Forwards to another port and keeps the bytes the program sent.
class TapPort : public link::SerialPort {
public:
    TapPort(link::SerialPort& inner, std::vector<uint8_t>& sent) : inner_(inner), sent_(sent) {}
    bool open() override { return inner_.open(); }
    bool isOpen() const override { return inner_.isOpen(); }
    void close() override { inner_.close(); }
    bool makeConnected() override { return inner_.makeConnected(); }
    void setDtr(bool on) override { inner_.setDtr(on); }
    bool modemStatus(uint32_t& s) override { return inner_.modemStatus(s); }
    void transmitChar(uint8_t b) override {
        sent_.push_back(b);
        inner_.transmitChar(b);
    }
    int inputCount() override { return inner_.inputCount(); }
    std::vector<uint8_t> read(int n) override { return inner_.read(n); }
    void purge(bool i, bool o) override { inner_.purge(i, o); }

private:
    link::SerialPort& inner_;
    std::vector<uint8_t>& sent_;
};

// A real serial port whose modem status always reads, DSR off: the port of
// a kit that is silent, on a line that has modem lines.
class SilentLinesPort : public link::SerialPort {
public:
    explicit SilentLinesPort(const std::string& device) : real_(device) {}
    bool open() override { return real_.open(); }
    bool isOpen() const override { return real_.isOpen(); }
    void close() override { real_.close(); }
    bool makeConnected() override { return real_.makeConnected(); }
    void setDtr(bool on) override { real_.setDtr(on); }
    bool modemStatus(uint32_t& s) override {
        s = 0;
        return real_.isOpen();
    }
    void transmitChar(uint8_t b) override { real_.transmitChar(b); }
    int inputCount() override { return real_.inputCount(); }
    std::vector<uint8_t> read(int n) override { return real_.read(n); }
    void purge(bool i, bool o) override { real_.purge(i, o); }

private:
    link::QtSerialPort real_;
};

// A pseudo-terminal: a serial device without modem lines, whose other end
// the test holds.
struct Pty {
    Pty() { valid = openpty(&master, &slave, name, nullptr, nullptr) == 0; }
    ~Pty() {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }
    // Writes `bytes` to the far end and waits until the near end can read
    // them: the kernel hands bytes across a pseudo-terminal on its own time,
    // which on a busy machine is later than the ticks that follow.
    bool send(const char* bytes, int n) {
        if (::write(master, bytes, n) != n) return false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int waiting = 0;
        while (::ioctl(slave, FIONREAD, &waiting) == 0 && waiting < n) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return waiting >= n;
    }
    // True when another program could open the device now.
    bool openableByAnother() const {
        QSerialPort other(QString::fromUtf8(name));
        const bool ok = other.open(QIODevice::ReadWrite);
        other.close();
        return ok;
    }
    int master = -1, slave = -1;
    char name[256] = {};
    bool valid = false;
};

class ConnectTest : public ::testing::Test {
protected:
    ConnectTest() : kitPort(kit) {
        application();
        kit.setFastSlice(50'000);
        window = std::make_unique<TTela_Inicial>(
            ShellDeps{platform,
                      [this](const std::string&) -> std::unique_ptr<link::SerialPort> {
                          if (!device.empty() && silentLines)
                              return std::make_unique<SilentLinesPort>(device);
                          if (!device.empty()) return std::make_unique<link::QtSerialPort>(device);
                          if (peer) return std::make_unique<TapPort>(*peer, sent);
                          return std::make_unique<TapPort>(kitPort, sent);
                      },
                      link::kVirtualKitPort});
    }
    ~ConnectTest() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QAction* item(int top, int index) { return window->menus().Menu_Item[top][index]; }
    link::SharedState& state() { return window->state(); }

    // "&Conectar" from the disconnected menu; while the waiting window is
    // open, `during` acts on the kit, then Timer1 ticks until the window
    // closes (or `maxTicks` ran out).
    void connect(const std::function<void()>& during, int maxTicks = 300) {
        platform.answerModal([this, during, maxTicks](QDialog& d) {
            d.show();
            if (during) during();
            for (int i = 0; i < maxTicks && d.isVisible(); ++i) window->Timer1Timer();
            return d.result();
        });
        window->router().Main_MainMenuClick(item(1, 0));
    }
    void pressReset() { kit.pressReset(); }
    std::vector<QString> messages() const {
        std::vector<QString> out;
        for (const auto& r : platform.requests())
            if (r.kind == TestPlatform::Kind::Message) out.push_back(r.text);
        return out;
    }
    bool panelsVisible() const {
        for (auto* p : window->viewPanels())
            if (p->isHidden()) return false;
        return true;
    }
    bool panelsHidden() const {
        for (auto* p : window->viewPanels())
            if (!p->isHidden()) return false;
        return true;
    }

    kit::VirtualKit kit{kit::KitClock::Fast};
    kit::VirtualKitPort kitPort;
    std::unique_ptr<link::ScriptedPeer> peer;
    std::string device;  // a real serial device instead of the kits
    bool silentLines = false;  // its modem status reads, DSR never changes
    std::vector<uint8_t> sent;
    TestPlatform platform;
    std::unique_ptr<TTela_Inicial> window;
};

TEST_F(ConnectTest, PcModeShowsTheWholeStateOfTheKit) {
    auto& mem = kit.memory();
    mem[0x0000] = 0x02;  // LJMP 1234
    mem[0x0001] = 0x12;
    mem[0x0002] = 0x34;
    mem[0x0003] = 0xE4;  // CLR A
    mem[0x0008] = 0x5A;  // external RAM, row 1
    connect([this] {
        pressReset();
        kit.cpu().writeDirect(kit::sfr::ACC, 0xC5);
        kit.cpu().writeDirect(0x2F, 0x77);  // internal RAM, row 5, col 7
    });

    EXPECT_EQ(state().Link_State, link::kLinkAnswered);
    EXPECT_EQ(window->caption(), c::kTelaModoPC.toString());
    EXPECT_TRUE(panelsVisible());
    EXPECT_TRUE(window->menus().hasConnectedMarker());
    EXPECT_FALSE(state().Kit_Busy);
    EXPECT_TRUE(messages().empty());

    auto& regs = window->registerPanel();
    EXPECT_EQ(regs.E_Acum->text(), "C5");
    EXPECT_EQ(regs.E_SP->text(), "07");
    EXPECT_EQ(regs.E_PC->text(), "0000");
    auto& ram = window->ramViews();
    EXPECT_EQ(ram.Lbl_AddrMRI[0]->text(), "00");
    EXPECT_EQ(ram.Lbl_AddrMRI[5]->text(), "28");
    EXPECT_EQ(ram.Edt_MRI[5][7]->text(), "77");
    EXPECT_EQ(ram.Lbl_AddrMRE[8]->text(), "0040");
    EXPECT_EQ(ram.Edt_MRE[1][0]->text(), "5A");
    auto& prog = window->programView();
    EXPECT_EQ(prog.Lbl_AddrMP[0]->text(), "0000");
    EXPECT_EQ(prog.Lbl_AddrMP[1]->text(), "0003");
    EXPECT_EQ(prog.Lbl_AddrMP[2]->text(), "0004");
    const QStringList lines = prog.Mm_MP->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], QString("02 12 34 <=> LJMP  1234").leftJustified(32));
    EXPECT_EQ(lines[1], QString("E4       <=> CLR   A").leftJustified(32));
}

TEST_F(ConnectTest, ConnectedMenuConnectOnlyRaisesDtr) {
    connect([this] { pressReset(); });
    ASSERT_TRUE(window->menus().hasConnectedMarker());
    const size_t requests = platform.requests().size();
    window->link().DTR_Level = 1;
    window->router().Main_MainMenuClick(item(2, 0));
    EXPECT_EQ(platform.requests().size(), requests);  // no waiting window
    EXPECT_EQ(window->link().DTR_Level, 0);
    EXPECT_TRUE(kit.dtr());
    EXPECT_EQ(window->caption(), c::kTelaModoPC.toString());
}

TEST_F(ConnectTest, KeyboardModeEnablesOnlyLoadAndSave) {
    kit.setModeSwitch(kit::KitMode::Keyboard);
    connect([this] { pressReset(); });
    EXPECT_EQ(state().Link_State, link::kLinkKeyboard);
    EXPECT_EQ(window->caption(), c::kTelaModoTeclado.toString());
    EXPECT_TRUE(window->isKeyboardMode());
    EXPECT_TRUE(panelsHidden());
    EXPECT_TRUE(window->ComPort1.isOpen());
    EXPECT_EQ(window->menus().layout(), Menus::Layout::Main);
    EXPECT_TRUE(item(1, 5)->isEnabled());   // Carre&gar...
    EXPECT_TRUE(item(1, 6)->isEnabled());   // Sal&var...
    EXPECT_FALSE(item(1, 1)->isEnabled());  // &Desconectar
    // The next request must change DTR whatever level DSR had.
    EXPECT_NE(window->link().DTR_Level, uint8_t(kit.dtr()));
}

TEST_F(ConnectTest, CancelAndCloseBoxChangeNothing) {
    platform.answerModal([](QDialog& d) {
        d.show();
        static_cast<link::TConect&>(d).Button1->click();
        return d.result();
    });
    window->router().Main_MainMenuClick(item(1, 0));
    EXPECT_EQ(state().Link_State, link::kLinkCancelled);
    EXPECT_FALSE(window->ComPort1.isOpen()) << "a cancelled connect gives the port back";

    platform.answerModal([](QDialog& d) {
        d.show();
        d.close();
        return d.result();
    });
    window->router().Main_MainMenuClick(item(1, 0));
    EXPECT_EQ(state().Link_State, link::kLinkWaiting);

    EXPECT_EQ(window->caption(), c::kTelaDesconectado.toString());
    EXPECT_EQ(window->menus().layout(), Menus::Layout::Main);
    EXPECT_TRUE(panelsHidden());
    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(window->Timer1->isActive());
}

TEST_F(ConnectTest, SilentKitGivesUpAfter255Ticks) {
    platform.answerModal([this](QDialog& d) {
        d.show();
        int ticks = 0;
        while (d.isVisible() && ticks < 1000) {
            window->Timer1Timer();
            ++ticks;
        }
        EXPECT_EQ(ticks, ConnectionCommands::kConnectTicks);
        // The label grew by dots and started again.
        EXPECT_TRUE(static_cast<link::TConect&>(d).Label1->text().startsWith(
            "Aguardando sinal do KTX-5170  "));
        return d.result();
    });
    window->router().Main_MainMenuClick(item(1, 0));
    EXPECT_EQ(state().Link_State, link::kLinkDisconnected);
    EXPECT_FALSE(window->ComPort1.isOpen()) << "a connect that gives up gives the port back";
    EXPECT_EQ(window->caption(), c::kTelaDesconectadoHifen.toString());
    EXPECT_EQ(messages(), std::vector<QString>{c::kMsgInoperante.toString()});
}

TEST_F(ConnectTest, NoiseBeforeTheModeByteIsIgnored) {
    peer = std::make_unique<link::ScriptedPeer>();
    connect([this] {
        peer->unsolicited({0x00});
        window->Timer1Timer();
        peer->unsolicited({'?'});
        window->Timer1Timer();
        peer->unsolicited({'T'});
    });
    EXPECT_EQ(state().Link_State, link::kLinkKeyboard);
}

TEST_F(ConnectTest, ModeByteIsFoundAmongNoiseOfTheSameTick) {
    peer = std::make_unique<link::ScriptedPeer>();
    connect([this] { peer->unsolicited({0x00, 0xA5, 'T', 0x55}); });
    EXPECT_EQ(state().Link_State, link::kLinkKeyboard);
}

TEST_F(ConnectTest, DisconnectSendsFFAndReturnsToDisconnected) {
    connect([this] { pressReset(); });
    ASSERT_EQ(window->menus().layout(), Menus::Layout::Conect);
    sent.clear();
    window->router().Main_MainMenuClick(item(2, 1));
    EXPECT_EQ(sent, (std::vector<uint8_t>{'F', 'F'}));
    EXPECT_FALSE(window->ComPort1.isOpen());
    EXPECT_EQ(state().Link_State, link::kLinkDisconnected);
    EXPECT_EQ(window->caption(), c::kTelaDesconectado.toString());
    EXPECT_EQ(window->menus().layout(), Menus::Layout::Main);
    EXPECT_TRUE(panelsHidden());
    EXPECT_TRUE(messages().empty());
}

TEST_F(ConnectTest, PortThatDoesNotOpenShowsTheErrorOnly) {
    device = "/dev/ktx-no-such-port";
    window->router().Main_MainMenuClick(item(1, 0));
    ASSERT_EQ(messages().size(), 1u);
    // The message of a lost link, with why under it.
    EXPECT_EQ(messages()[0].section(u'\n', 0, 0), c::kMsgErroComunicacao.toString());
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("o dispositivo não existe")))
        << messages()[0].toStdString();
    EXPECT_EQ(window->caption(), c::kTelaDesconectado.toString());
    EXPECT_EQ(platform.requests().size(), 1u);  // no waiting window
}

// A port that has no modem lines can never carry the kit's protocol: it is
// reported at once, with no waiting window, and the port is given back.
TEST_F(ConnectTest, PortWithoutModemLinesIsReportedAtOnce) {
    Pty pty;
    ASSERT_TRUE(pty.valid);
    device = pty.name;
    const auto start = std::chrono::steady_clock::now();
    window->router().Main_MainMenuClick(item(1, 0));
    // Without the check it would wait for the kit's RESET for a minute; a
    // busy machine is nowhere near that slow.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0],
              c::kMsgSemLinhasModem.toString().arg(window->portDescription()));
    EXPECT_EQ(platform.count(TestPlatform::Kind::Modal), 0);
    EXPECT_FALSE(window->ComPort1.isOpen());
    EXPECT_EQ(state().Link_State, link::kLinkDisconnected);
    EXPECT_TRUE(pty.openableByAnother());
}

// A kit that answers its RESET and then falls silent, on a line with modem
// lines: the state fetch gives up within the wall time of one byte, the
// window returns to the disconnected state with the message, and the port is
// given back.
TEST_F(ConnectTest, SilentKitOnARealPortEndsWithinTheByteWaitLimit) {
    Pty pty;
    ASSERT_TRUE(pty.valid);
    device = pty.name;
    silentLines = true;
    const auto start = std::chrono::steady_clock::now();
    connect([&] { ASSERT_TRUE(pty.send("P", 1)); });
    const auto took = std::chrono::steady_clock::now() - start;
    // The wait for the state fetch's echo gave up: on its wall time or on
    // its count of polls, whichever came first (the polls' cost depends on
    // the machine, so neither is sure to be first).
    EXPECT_LT(window->link().Poll_Count, 1);
    // It ends within the byte wait: only a hang comes near this bound.
    EXPECT_LT(took, link::kByteWaitLimit + std::chrono::seconds(30));
    EXPECT_EQ(messages(), std::vector<QString>{c::kMsgErroComunicacao.toString()});
    EXPECT_EQ(state().Link_State, link::kLinkDisconnected);
    EXPECT_FALSE(window->ComPort1.isOpen());
    EXPECT_EQ(window->menus().layout(), Menus::Layout::Main);
    EXPECT_TRUE(pty.openableByAnother());
}

// A kit that answers the state fetch with a wrong echo: the program must not
// stay half connected.
TEST_F(ConnectTest, WrongEchoEndsDisconnectedWithTheMessage) {
    peer = std::make_unique<link::ScriptedPeer>();
    connect([this] {
        peer->unsolicited({'P'});
        peer->expect('*').reply('x');
    });
    EXPECT_EQ(messages(), std::vector<QString>{c::kMsgErroComunicacao.toString()});
    EXPECT_EQ(window->caption(), c::kTelaDesconectado.toString());
    EXPECT_EQ(window->menus().layout(), Menus::Layout::Main);
    EXPECT_TRUE(panelsHidden());
    EXPECT_FALSE(window->ComPort1.isOpen());
    EXPECT_EQ(state().Link_State, link::kLinkDisconnected);
}

// Not a check: pictures of both states, for a person to look at.
TEST_F(ConnectTest, RendersBothStatesToPng) {
    const QString dir = QStringLiteral(KTX_TEST_OUTPUT_DIR);
    window->resize(window->sizeHint());
    EXPECT_TRUE(window->grab().save(dir + "/main_window_disconnected.png"));
    connect([this] { pressReset(); });
    EXPECT_TRUE(window->grab().save(dir + "/main_window_connected.png"));
}

// ---- A port that does not open says why ----

// The main window on the program's own ports (the port map and the real
// serial port), started on `port` as --port would start it.
class PortFailureWindow {
public:
    explicit PortFailureWindow(const std::string& port, link::ComPort::Factory factory = {}) {
        application();
        window = std::make_unique<TTela_Inicial>(ShellDeps{
            platform, factory ? std::move(factory) : link::makePortFactory(map, {}), port, &map});
    }
    ~PortFailureWindow() {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // "&Conectar" from the disconnected menu.
    void connect() { window->router().Main_MainMenuClick(window->menus().Menu_Item[1][0]); }
    // The one message shown, checked to be the lost link's with the port
    // and why under it; returns why.
    std::string reasonShown() {
        const QStringList shown = platform.messages();
        EXPECT_EQ(shown.size(), 1);
        if (shown.size() != 1) return {};
        const QString text = shown.front();
        const QString head = c::kMsgErroComunicacao.toString() + QLatin1Char('\n') +
                             c::kMsgPortaNaoAbre.arg(window->portDescription(), QString());
        EXPECT_TRUE(text.startsWith(head)) << text.toStdString();
        // Nothing waited for the kit, and the program is as before.
        EXPECT_EQ(platform.count(TestPlatform::Kind::Modal), 0);
        EXPECT_FALSE(window->ComPort1.isOpen());
        EXPECT_EQ(window->caption(), c::kTelaDesconectado.toString());
        EXPECT_EQ(window->menus().layout(), Menus::Layout::Main);
        return text.mid(head.size()).toStdString();
    }

    link::PortMap map;
    TestPlatform platform;
    std::unique_ptr<TTela_Inicial> window;
};

using ktx::testing::PortFailureCase;

class ConnectToAFailingDevice : public ::testing::TestWithParam<PortFailureCase> {};

// A device path as the port (--port /dev/...), on real devices that do not
// open: the message says why, in the system's words.
TEST_P(ConnectToAFailingDevice, SaysWhyUnderTheErrorMessage) {
    const PortFailureCase& c = GetParam();
    ktx::testing::FailingDevice device(c.kind);
    ASSERT_EQ(device.why(), "");
    if (const std::string why = ktx::testing::whyNotFailing(device.path(), c.kind); !why.empty())
        GTEST_SKIP() << why;
    PortFailureWindow w(device.path());
    EXPECT_EQ(w.window->portDescription(), QString::fromStdString(device.path()));
    {
        ktx::testing::AsOrdinaryUser user;
        w.connect();
    }
    const std::string reason = w.reasonShown();
    EXPECT_EQ(ktx::testing::missingPart(reason, c.says), "") << reason;
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectToAFailingDevice,
                         ::testing::ValuesIn(ktx::testing::realPortFailures()),
                         ktx::testing::NameBy<PortFailureCase>{
                             [](const PortFailureCase& c) { return c.name; }});

// A port that fails to open with a given errno, as the system would.
class RefusingPort : public link::SerialPort {
public:
    RefusingPort(std::string device, int code) : device_(std::move(device)), code_(code) {}
    bool open() override { return false; }
    link::PortOpenError openError() const override { return link::portOpenError(device_, code_); }
    bool isOpen() const override { return false; }
    void close() override {}
    bool makeConnected() override { return false; }
    void setDtr(bool) override {}
    bool modemStatus(uint32_t&) override { return false; }
    void transmitChar(uint8_t) override {}
    int inputCount() override { return 0; }
    std::vector<uint8_t> read(int) override { return {}; }
    void purge(bool, bool) override {}

private:
    std::string device_;
    int code_;
};

struct RefusalCase {
    std::string name;
    int code;
    std::vector<std::string> says;
};

const RefusalCase kRefusals[] = {
    {"EACCES",
     EACCES,
     {"sem permissão para usar o dispositivo (", "sudo adduser $USER dialout\n",
      "encerre a sessão e entre de novo"}},
    {"EPERM", EPERM, {"sem permissão para usar o dispositivo (", "sudo adduser $USER dialout\n"}},
    {"ENXIO", ENXIO, {"o dispositivo não existe (", "Dispositivos seriais presentes:"}},
    {"ENODEV", ENODEV, {"o dispositivo não existe (", "Dispositivos seriais presentes:"}},
    {"EBUSY", EBUSY, {"a porta está em uso por outro programa ("}},
    {"EIO", EIO, {std::strerror(EIO)}},
};

class ConnectRefused : public ::testing::TestWithParam<RefusalCase> {};

// Whatever the user: the errno of a COM port's device, through the
// program's connect, gives its words (the group of a device that is not
// there is the usual one).
TEST_P(ConnectRefused, SaysWhyForTheSystemsErrno) {
    const RefusalCase& c = GetParam();
    const std::string device = "/dev/ktx-refused-" + std::to_string(::getpid());
    PortFailureWindow w("COM2", [&](const std::string&) -> std::unique_ptr<link::SerialPort> {
        return std::make_unique<RefusingPort>(device, c.code);
    });
    w.map.map("COM2", device);
    EXPECT_EQ(w.window->portDescription(), QString::fromStdString("COM2 (" + device + ")"));
    w.connect();
    const std::string reason = w.reasonShown();
    EXPECT_EQ(ktx::testing::missingPart(reason, c.says), "") << reason;
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectRefused, ::testing::ValuesIn(kRefusals),
                         ktx::testing::NameBy<RefusalCase>{
                             [](const RefusalCase& c) { return c.name; }});

// A COM name mapped to a device that is not there: the port by its name and
// device, and the serial devices there are instead.
TEST(ConnectMapped, AComNameMappedToNothingNamesBoth) {
    PortFailureWindow w("COM3");
    const std::string device = "/dev/ktx-unplugged-" + std::to_string(::getpid());
    w.map.map("COM3", device);
    w.connect();
    const QStringList shown = w.platform.messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.front().contains(QString::fromStdString(
        "\nNão foi possível abrir a porta COM3 (" + device + "): o dispositivo não existe (")))
        << shown.front().toStdString();
    std::string present = "Dispositivos seriais presentes:";
    const std::vector<std::string> devices = link::presentSerialDevices();
    if (devices.empty()) present += " nenhum.";
    for (const std::string& d : devices) present += "\n    " + d;
    EXPECT_TRUE(shown.front().endsWith(QString::fromStdString(present)))
        << shown.front().toStdString();
}

}  // namespace
