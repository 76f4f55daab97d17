// The serial-port dialog, the About window, the help, the platform's filter
// conversion, and the windows' side of a lost link.
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <QComboBox>
#include <QSettings>
#include <QTemporaryDir>

#include "app/captions.h"
#include "app/conf_serial.h"
#include "app/options.h"
#include "link/serial_choice.h"
#include "app/execution.h"
#include "platform/help_file.h"
#include "platform/help_window.h"
#include "platform/qt_platform.h"
#include "app/shell_commands.h"
#include "app/sobre.h"
#include "controls/vcl_panel.h"
#include "controls/vcl_radio_group.h"
#include "tests/app/shell_fixture.h"

using namespace ktx::app;
using namespace ktx::platform;
using namespace ktx::link;
using namespace ktx::app::testing;

namespace {

// "Configurar &Serial..." of the disconnected menu.
QAction* serialItem(TTela_Inicial& w) {
    return w.menus().Menu_Item[1][3];
}

// A modal answer that selects item `index` of the dialog's radio group and
// presses the given button.
TestPlatform::ModalAnswer chooseAndPress(int index, bool ok, int* shownIndex = nullptr) {
    return [=](QDialog& d) {
        auto& dialog = dynamic_cast<TConfSerial&>(d);
        if (shownIndex) *shownIndex = dialog.RadioGroup1->itemIndex();
        if (index >= 0) dialog.RadioGroup1->button(index)->click();
        (ok ? dialog.Button1 : dialog.Button2)->click();
        return dialog.result();
    };
}

}  // namespace

using SerialDialog = ShellTest;

// The dialog as designed: caption, the five ports in two columns, each COM
// name with its device, the device row, the buttons.
TEST_F(SerialDialog, Design) {
    TConfSerial d(window->ComPort1, nullptr, {});
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Configurar Serial"));
    EXPECT_EQ(d.size(), QSize(330, 221));
    EXPECT_EQ(d.Lbl_Func->text(),
              QStringLiteral("Escolha o Endereço da porta em que\nestá instalado o KTX-5170"));
    EXPECT_EQ(d.RadioGroup1->title(), QStringLiteral("Serial"));
    const QStringList items = {QStringLiteral("COM1  (/dev/ttyS0)"), QStringLiteral("COM2  (/dev/ttyS1)"),
                               QStringLiteral("COM3  (/dev/ttyS2)"), QStringLiteral("COM4  (/dev/ttyS3)"),
                               QStringLiteral("Kit Virtual")};
    ASSERT_EQ(d.RadioGroup1->count(), items.size());
    for (int i = 0; i < items.size(); ++i) EXPECT_EQ(d.RadioGroup1->item(i), items[i]);
    EXPECT_EQ(d.Button1->text(), QStringLiteral("&OK"));
    EXPECT_TRUE(d.Button1->isDefault());
    EXPECT_EQ(d.Button2->text(), QStringLiteral("&Cancelar"));
}

// The dialog opens on the port in use, so OK without a change keeps it.
TEST_F(SerialDialog, OpensOnThePortInUse) {
    window->ComPort1.setPortName("COM3");
    int shown = -1;
    platform.answerModal(chooseAndPress(-1, true, &shown));
    serialItem(*window)->trigger();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(window->ComPort1.portName(), "COM3");
    ASSERT_EQ(platform.count(TestPlatform::Kind::Modal), 1);
    EXPECT_EQ(platform.requests()[0].caption, QStringLiteral("Configurar Serial"));
}

// OK moves the port; an open port is closed and the new one opened at once.
TEST_F(SerialDialog, OkSwitchesThePortAtOnceWhenOpen) {
    platform.answerModal(chooseAndPress(1, true));
    serialItem(*window)->trigger();
    EXPECT_EQ(window->ComPort1.portName(), "COM2");
    EXPECT_TRUE(portLog.empty());  // closed: takes effect at the next open

    ASSERT_TRUE(window->ComPort1.open());
    platform.answerModal(chooseAndPress(4, true));
    serialItem(*window)->trigger();
    EXPECT_EQ(window->ComPort1.portName(), "Kit Virtual");
    EXPECT_TRUE(window->ComPort1.isOpen());
    EXPECT_EQ(portLog, (std::vector<std::string>{"open COM2", "close COM2", "open Kit Virtual"}));
}

// "&Cancelar", Esc and the close box change nothing, open port or not.
TEST_F(SerialDialog, CancelEscAndCloseChangeNothing) {
    window->ComPort1.setPortName("COM3");
    ASSERT_TRUE(window->ComPort1.open());
    platform.answerModal(chooseAndPress(1, false));
    platform.answerModal([](QDialog& d) {
        dynamic_cast<TConfSerial&>(d).RadioGroup1->button(3)->click();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&d, &esc);
        return d.result();
    });
    platform.answerModal([](QDialog& d) {
        dynamic_cast<TConfSerial&>(d).RadioGroup1->button(2)->click();
        d.close();
        return d.result();
    });
    for (int i = 0; i < 3; ++i) serialItem(*window)->trigger();
    EXPECT_EQ(platform.count(TestPlatform::Kind::Modal), 3);
    EXPECT_EQ(window->ComPort1.portName(), "COM3");
    EXPECT_EQ(portLog, std::vector<std::string>{"open COM3"});
}

// The chosen port and the device behind a COM name are remembered: the next
// run starts with them, unless its command line names others.
TEST(SerialChoiceTest, SurvivesARestartAndTheOptionsOverrideIt) {
    application();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ktx5170.conf"));
    std::vector<std::string> opened;
    {
        QSettings settings(file, QSettings::IniFormat);
        const SerialChoice first = choiceForRun(loadSerialChoice(settings), {}, {});
        EXPECT_EQ(first.port, "COM1");
        ktx::link::PortMap map = first.map;
        TestPlatform platform;
        TTela_Inicial window(
            {platform,
             [&](const std::string& name) -> std::unique_ptr<ktx::link::SerialPort> {
                 return std::make_unique<FakePort>(map.deviceFor(name), opened, true);
             },
             first.port, &map, &settings});
        platform.answerModal([](QDialog& d) {
            auto& dialog = dynamic_cast<TConfSerial&>(d);
            dialog.RadioGroup1->button(2)->click();  // COM3
            dialog.Cb_Device->addItem(QStringLiteral("/dev/ttyUSB0 — FT232R USB UART"),
                                      QStringLiteral("/dev/ttyUSB0"));
            QKeyEvent last(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
            QApplication::sendEvent(dialog.Cb_Device, &last);
            EXPECT_EQ(dialog.RadioGroup1->item(2), QStringLiteral("COM3  (/dev/ttyUSB0)"));
            dialog.Button1->click();
            return dialog.result();
        });
        serialItem(window)->trigger();
        EXPECT_EQ(window.ComPort1.portName(), "COM3");
        ASSERT_TRUE(window.ComPort1.open());
        EXPECT_EQ(opened, std::vector<std::string>{"open /dev/ttyUSB0"});
        window.ComPort1.close();
        flushDeferredDeletes();
    }
    // The next run.
    QSettings settings(file, QSettings::IniFormat);
    const SerialChoice remembered = loadSerialChoice(settings);
    EXPECT_EQ(remembered.port, "COM3");
    EXPECT_EQ(remembered.map.deviceFor("COM3"), "/dev/ttyUSB0");
    EXPECT_EQ(remembered.map.deviceFor("COM1"), "/dev/ttyS0");
    // A run with options: they win, for that run only.
    const ParsedOptions p = parseOptions({"--port", "COM2", "--map", "COM3=/dev/ttyACM0"});
    ASSERT_EQ(p.error, "");
    const SerialChoice run = choiceForRun(remembered, p.options.port, p.options.portMap);
    EXPECT_EQ(run.port, "COM2");
    EXPECT_EQ(run.map.deviceFor("COM3"), "/dev/ttyACM0");
    EXPECT_EQ(loadSerialChoice(settings).map.deviceFor("COM3"), "/dev/ttyUSB0");
    // --map alone keeps the remembered port.
    EXPECT_EQ(choiceForRun(remembered, {}, parseOptions({"--map", "COM1=/dev/ttyUSB1"}).options.portMap)
                  .port,
              "COM3");
    // What is remembered but names no port is ignored.
    settings.setValue(QStringLiteral("serial/port"), QStringLiteral("COM9"));
    EXPECT_EQ(loadSerialChoice(settings).port, "COM1");
}

// The About window lives for the whole run and is shown modally.
TEST_F(ShellTest, AboutWindow) {
    TSobre* about = window->shell().Sobre();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("Sobre o KTX-5170"));
    EXPECT_EQ(about->Label2->text(), QStringLiteral("KTX-5170"));
    EXPECT_FALSE(about->Label1->text().isEmpty());
    EXPECT_EQ(about->Image1->size(), QSize(89, 73));
    EXPECT_EQ(about->Button1->geometry(), QRect(200, 72, 75, 25));
    platform.answerModal([](QDialog& d) {
        dynamic_cast<TSobre&>(d).Button1->click();
        return d.result();
    });
    window->menus().Menu_Item[2][1]->trigger();
    EXPECT_EQ(about->result(), QDialog::Accepted);
    EXPECT_EQ(window->shell().Sobre(), about);  // the same window every time
}

// Our help file has topics on every subject the program offers.
TEST(HelpFile, CoversTheProgram) {
    QFile f(QStringLiteral(KTX_HELP_FILE));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto topics = parseHelpFile(QString::fromUtf8(f.readAll()));
    ASSERT_GE(topics.size(), 8u);
    QString all;
    for (const HelpTopic& t : topics) {
        EXPECT_FALSE(t.title.isEmpty());
        EXPECT_FALSE(t.body.isEmpty()) << t.title.toStdString();
        all += t.title + QLatin1Char('\n');
    }
    for (const char* subject : {"Conectando", "porta serial", "painéis", "Executando", "Carregando",
                                "Salvando", "editor", "Montando"}) {
        EXPECT_TRUE(all.contains(QString::fromUtf8(subject), Qt::CaseInsensitive)) << subject;
    }
}

// Topics, comments, paragraphs and lists of the help format.
TEST(HelpFile, Format) {
    const auto topics = parseHelpFile(QStringLiteral(
        "# comment\nbefore the first topic\n@@ Um\r\nlinha a\nlinha b\n\n- item <1>\n- item 2\n"
        "# also a comment\n@@  Dois \n\ntexto\n"));
    ASSERT_EQ(topics.size(), 2u);
    EXPECT_EQ(topics[0].title, QStringLiteral("Um"));
    EXPECT_EQ(topics[0].body, QStringLiteral("linha a\nlinha b\n\n- item <1>\n- item 2"));
    EXPECT_EQ(topics[1].title, QStringLiteral("Dois"));
    EXPECT_EQ(topics[1].body, QStringLiteral("texto"));
    const QString html = helpTopicHtml(topics[0]);
    EXPECT_TRUE(html.contains(QStringLiteral("<p>linha a linha b</p>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<li>item &lt;1&gt;</li>")));
}

// The help window lists the topics, or says that the file is missing.
TEST(HelpWindow, ListsTopicsOrReportsMissingFile) {
    application();
    HelpWindow w;
    EXPECT_TRUE(w.load(QStringLiteral(KTX_HELP_FILE), QStringLiteral("KTX-5170.HLP")));
    EXPECT_GE(w.topicCount(), 8);
    EXPECT_TRUE(w.shownText().contains(QStringLiteral("KTX-5170")));
    EXPECT_FALSE(
        w.load(QStringLiteral("/nonexistent/KTX-5170.HLP"), QStringLiteral("KTX-5170.HLP")));
    EXPECT_EQ(w.topicCount(), 0);
    EXPECT_TRUE(w.shownText().contains(QStringLiteral("KTX-5170.HLP")));
}

// The help window opens centred on the main window's screen, and stays
// where the user puts it afterwards.
TEST(HelpWindow, OpensCentredOnTheScreen) {
    application();
    QWidget main;
    HelpWindow w;
    w.showCentredOn(&main);
    const QRect area = main.screen()->availableGeometry();
    EXPECT_LE((w.geometry().center() - area.center()).manhattanLength(), 2);
    w.move(area.topLeft() + QPoint(10, 10));
    w.showCentredOn(&main);
    EXPECT_EQ(w.pos(), area.topLeft() + QPoint(10, 10));
}

// The help file is looked for in the given folders, in order.
TEST(QtPlatform, LocatesTheHelpFile) {
    const QString dir = QFileInfo(QStringLiteral(KTX_HELP_FILE)).absolutePath();
    QtPlatform p({QStringLiteral("/nonexistent"), dir});
    EXPECT_EQ(p.locateHelpFile(QStringLiteral("KTX-5170.HLP")), QStringLiteral(KTX_HELP_FILE));
    EXPECT_EQ(p.locateHelpFile(QStringLiteral("NADA.HLP")), QString());
}

// The designer's filters become Qt's, one entry per pair, either case.
TEST(QtPlatform, FilterConversion) {
    EXPECT_EQ(QtPlatform::qtNameFilters(QStringLiteral("Arquivo HEX Intel(*.hex)|*.HEX")),
              QStringList{QStringLiteral("Arquivo HEX Intel(*.hex) (*.HEX *.hex)")});
    EXPECT_EQ(QtPlatform::qtNameFilters(QStringLiteral(
                  "Arquivo HEX Intel (*.hex)|*.HEX|Arquivo de Código (*.asm)|*.ASM")),
              (QStringList{QStringLiteral("Arquivo HEX Intel (*.hex) (*.HEX *.hex)"),
                           QStringLiteral("Arquivo de Código (*.asm) (*.ASM *.asm)")}));
    EXPECT_EQ(QtPlatform::qtNameFilters(QStringLiteral("Fonte (*.asm)|*.asm")),
              QStringList{QStringLiteral("Fonte (*.asm) (*.asm *.ASM)")});
}

// A lost link returns the windows to the disconnected state and says so.
TEST_F(ShellTest, LostLinkTearsTheWindowsDown) {
    Menus& m = window->menus();
    m.Conect_MainMenu();
    m.setConnectedMarker();
    window->showPanels(true);
    window->setCaption(captions::kTelaModoPC.toString());
    window->execution().Timed_Run = true;
    window->state().Link_State = ktx::link::kLinkAnswered;
    window->state().Kit_Busy = true;
    ASSERT_TRUE(window->ComPort1.open());

    window->link().ReestablishCom();

    EXPECT_EQ(window->state().Link_State, ktx::link::kLinkDisconnected);
    EXPECT_TRUE(window->state().Kit_Busy);  // cleared by the next connect
    EXPECT_FALSE(window->ComPort1.isOpen());
    EXPECT_FALSE(window->execution().Timed_Run);
    EXPECT_EQ(m.layout(), Menus::Layout::Main);
    EXPECT_FALSE(m.Menu_Item[1][1]->isEnabled());  // "&Desconectar"
    EXPECT_FALSE(m.Menu_Item[1][5]->isEnabled());  // "Carre&gar..."
    EXPECT_FALSE(m.Menu_Item[1][6]->isEnabled());  // "Sal&var..."
    EXPECT_FALSE(m.hasConnectedMarker());
    EXPECT_EQ(window->caption(), QStringLiteral("Veltrona - KTX 5170 - Desconectado"));
    for (auto* p : window->viewPanels()) EXPECT_FALSE(p->isVisible());
    EXPECT_EQ(platform.messages(), QStringList{QStringLiteral("Erro de Comunicação!")});
}
