// Program entry: the command line, the splash, the main window and the
// windows that live until the program ends, then the message loop.
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <algorithm>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include "app/editor_commands.h"
#include "app/options.h"
#include "app/port_factory.h"
#include "app/qt_platform.h"
#include "app/splash.h"
#include "app/tela_inicial.h"
#include "editor/asm_bridge.h"
#include "kit/virtual_kit.h"
#include "kit/window/virtual_kit_window.h"

#ifndef KTX_DATA_DIR
#define KTX_DATA_DIR ""
#endif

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
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(optionsHelp("ktx5170").c_str(), stdout);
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
    const ParsedOptions parsed = parseOptions(argumentsAfterProgram());
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "ktx5170: %s\nUse --help para ver as opções.\n", parsed.error.c_str());
        return 2;
    }
    const Options& options = parsed.options;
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
    QtPlatform platform({QCoreApplication::applicationDirPath(), QStringLiteral(KTX_DATA_DIR),
                         QDir::currentPath()});
    TTela_Inicial tela(
        {platform, makePortFactory(options.portMap, virtualKitPort), options.port});
    platform.setParentWindow(&tela);
    const AssemblerFiles assembler = findAssembler(
        options, QCoreApplication::applicationDirPath().toStdString(), KTX_DATA_DIR);
    tela.editor().setAssembler({QString::fromStdString(assembler.asm51),
                                QString::fromStdString(assembler.mod51)});
    QObject::connect(&tela, &TTela_Inicial::closed, &app, &QCoreApplication::quit);
    tela.show();
    if (options.port == ktx::link::kVirtualKitPort && options.screenshot.empty()) showKitPanel();
    if (QScreen* s = tela.screen()) {
        tela.move(s->availableGeometry().center() - tela.frameGeometry().center() + tela.pos());
    }

    if (!options.screenshot.empty()) {
        QApplication::processEvents();
        const bool saved = tela.grab().save(QString::fromStdString(options.screenshot), "PNG");
        return saved ? 0 : 1;
    }

    // 4. The message loop, until the main window is closed.
    return app.exec();
}
