// Program entry: the command line, the splash, the main window and the
// windows that live until the program ends, then the message loop.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QScreen>
#include <QSettings>
#include <algorithm>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include "app/help_file.h"
#include "app/options.h"
#include "app/port_factory.h"
#include "app/qt_platform.h"
#include "app/serial_choice.h"
#include "app/splash.h"
#include "app/tela_inicial.h"
#include "kit/virtual_kit.h"
#include "kit/window/virtual_kit_window.h"

namespace {

std::vector<std::string> argumentsAfterProgram() {
    std::vector<std::string> out;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) out.push_back(args[i].toStdString());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ktx::app;

    // --help needs no display: it is answered before the application starts.
    const std::string programDir = programDirectory(argc > 0 ? argv[0] : nullptr);
    const std::vector<std::string> helpDirs =
        helpSearchDirs(programDir, QDir::currentPath().toStdString());
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::string helpFile;
            for (const std::string& dir : helpDirs) {
                const QString path = QDir(QString::fromStdString(dir)).filePath(kHelpFileName);
                if (QFileInfo::exists(path)) {
                    helpFile = QFileInfo(path).absoluteFilePath().toStdString();
                    break;
                }
            }
            const ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
            const AssemblerFiles files =
                findAssembler(parsed.options, programDir, installedDataDir(programDir));
            std::fputs((optionsHelp("ktx5170") + filesHelp(files, helpFile)).c_str(), stdout);
            return 0;
        }
    }

    // A wrong option is reported before the application starts, unless the
    // command line carries options of Qt's own ("-platform", "-style", ...),
    // which the application object takes away first.
    std::vector<std::string> raw(argv + 1, argv + argc);
    const bool qtOptions = std::any_of(raw.begin(), raw.end(), [](const std::string& a) {
        return a.size() > 1 && a[0] == '-' && a[1] != '-';
    });
    if (const ParsedOptions pre = parseOptions(raw); !pre.error.empty() && !qtOptions) {
        std::fprintf(stderr, "ktx5170: %s\nUse --help para ver as opções.\n", pre.error.c_str());
        return 2;
    }

    // 1. The splash stays on screen for 3,000 ms while nothing else runs.
    // 2. The application object (Qt needs it before any window).
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KTX-5170"));
    QGuiApplication::setDesktopFileName(QStringLiteral("ktx5170"));
    {
        QIcon icon;
        for (int size : {16, 32, 48, 64, 128})
            icon.addFile(QStringLiteral(":/icons/ktx5170-%1.png").arg(size), QSize(size, size));
        QApplication::setWindowIcon(icon);
    }
    const ParsedOptions parsed = parseOptions(argumentsAfterProgram());
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "ktx5170: %s\nUse --help para ver as opções.\n", parsed.error.c_str());
        return 2;
    }
    const Options& options = parsed.options;
    // The --screenshot picture needs a folder to go to.
    if (!options.screenshot.empty()) {
        const QFileInfo target(QString::fromStdString(options.screenshot));
        if (!target.absoluteDir().exists()) {
            std::fprintf(stderr, "ktx5170: a pasta de %s não existe\n", options.screenshot.c_str());
            return 2;
        }
    }
    // The serial port of the last run, unless the command line names one.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("ktx5170"),
                       QStringLiteral("ktx5170"));
    const SerialChoice serial = choiceForRun(loadSerialChoice(settings), options);
    ktx::link::PortMap portMap = serial.map;
    if (!options.noSplash && options.screenshot.empty()) {
        TFormSplash splash;
        splash.show();
        splash.repaint();
        splash.FormHide();
    }

    // 3. The main window (its creation handler runs now) and the windows
    // that live until the program ends.
    // The virtual kit, running in real time, lives for the whole run; its
    // front panel (RESET, mode switch, LEDs) appears the first time the kit
    // is chosen as the port.
    ktx::kit::VirtualKit virtualKit(ktx::kit::KitClock::RealTime);
    std::unique_ptr<ktx::kit::VirtualKitWindow> kitPanel;
    auto showKitPanel = [&] {
        if (!kitPanel) {
            kitPanel = std::make_unique<ktx::kit::VirtualKitWindow>(virtualKit);
            kitPanel->setAttribute(Qt::WA_QuitOnClose, false);
        }
        kitPanel->show();
    };
    VirtualKitPortMaker virtualKitPort = [&]() -> std::unique_ptr<ktx::link::SerialPort> {
        showKitPanel();
        return std::make_unique<ktx::kit::VirtualKitPort>(virtualKit);
    };
    QStringList helpFolders;
    for (const std::string& dir : helpDirs) helpFolders << QString::fromStdString(dir);
    QtPlatform platform(helpFolders);
    TTela_Inicial tela({platform, makePortFactory(portMap, virtualKitPort), serial.port, &portMap,
                        &settings});
    platform.setParentWindow(&tela);
    QObject::connect(&tela, &TTela_Inicial::closed, &app, &QCoreApplication::quit);
    tela.show();
    if (serial.port == ktx::link::kVirtualKitPort && options.screenshot.empty()) showKitPanel();
    if (QScreen* s = tela.screen()) {
        tela.move(s->availableGeometry().center() - tela.frameGeometry().center() + tela.pos());
    }

    if (!options.screenshot.empty()) {
        QApplication::processEvents();
        if (!tela.grab().save(QString::fromStdString(options.screenshot), "PNG")) {
            std::fprintf(stderr, "ktx5170: não foi possível gravar %s\n", options.screenshot.c_str());
            return 1;
        }
        return 0;
    }

    // 4. The message loop, until the main window is closed.
    return app.exec();
}
