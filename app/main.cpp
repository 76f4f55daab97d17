// Program entry: the command line, the splash, the main window and the
// windows that live until the program ends, then the message loop.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/editor_commands.h"
#include "platform/help_file.h"
#include "app/options.h"
#include "link/port_factory.h"
#include "platform/qt_platform.h"
#include "link/serial_choice.h"
#include "app/splash.h"
#include "app/tela_inicial.h"
#include "app/window_placement.h"
#include "editor/asm_bridge.h"
#include "app/execution.h"
#include "kit/virtual_kit.h"
#include "kit/window/virtual_kit_window.h"

namespace {

// Lets the events in until the window manager has put its frame around
// `w` (or a short while has passed: there may be no window manager). On a
// busy machine the frame is first seen as a 1 x 1 rectangle at the window's
// corner, before its size is known: that is no frame yet.
void awaitFrame(QWidget& w) {
    QElapsedTimer waited;
    waited.start();
    const auto framed = [&w] {
        const QRect frame = w.frameGeometry();
        return frame != w.geometry() && frame.contains(w.geometry());
    };
    while (!framed() && waited.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Raises a side window whenever a modal window of the program shows: the
// virtual kit's RESET must stay in reach while the program waits for it.
class RaiseWhileWaiting : public QObject {
public:
    explicit RaiseWhileWaiting(QObject* parent) : QObject(parent) {}
    QPointer<QWidget> side;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // Once the modal window is on screen and active (the window manager
        // stacks it, with the window it blocks, on top first).
        const bool shown = e->type() == QEvent::Show || e->type() == QEvent::WindowActivate;
        if (shown && side && side->isVisible() && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w != side && w->isWindow() && w->windowModality() != Qt::NonModal) {
                QPointer<QWidget> s = side;
                QTimer::singleShot(0, s, [s] {
                    if (s) s->raise();
                });
            }
        }
        return false;
    }
};

std::vector<std::string> argumentsAfterProgram() {
    std::vector<std::string> out;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) out.push_back(args[i].toStdString());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ktx;
    using namespace ktx::app;

    // --help needs no display: it is answered before the application starts.
    const std::string programDir = programDirectory(argc > 0 ? argv[0] : nullptr);
    const std::vector<std::string> helpDirs =
        helpSearchDirs(programDir, QDir::currentPath().toStdString());
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--version") {
            std::fputs(versionLine("ktx5170").c_str(), stdout);
            return 0;
        }
        if (a == "--help" || a == "-h") {
            std::string helpFile;
            for (const std::string& dir : helpDirs) {
                const QString path = QDir(QString::fromStdString(dir)).filePath(platform::kHelpFileName);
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
    // Qt's own dialogs (file choice, the buttons of the questions) speak
    // Portuguese like the rest of the program, where Qt's translations are
    // installed; without them they keep Qt's English.
    QTranslator qtPortuguese;
    if (qtPortuguese.load(QStringLiteral("qtbase_pt_BR"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtPortuguese);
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
    const std::unique_ptr<QSettings> settings = link::userSettings();
    const link::SerialChoice serial =
        link::choiceForRun(link::loadSerialChoice(*settings),
                     options.portGiven ? std::optional(options.port) : std::nullopt, options.portMap);
    ktx::link::PortMap portMap = serial.map;
    if (!options.noSplash && options.screenshot.empty()) {
        TFormSplash splash;
        splash.show();
        splash.repaint();
        splash.FormHide();
    }

    // 3. The main window (its creation handler runs now) and the windows
    // that live until the program ends.
    // Messages and dialogs, of the main window and of the kit's panel alike.
    QStringList helpFolders;
    for (const std::string& dir : helpDirs) helpFolders << QString::fromStdString(dir);
    platform::QtPlatform platform(helpFolders);
    // The virtual kit, running in real time, lives for the whole run; its
    // front panel (RESET, mode switch, ports, the lab board chosen last
    // time) appears the first time the kit is chosen as the port.
    ktx::kit::VirtualKit virtualKit(ktx::kit::KitClock::RealTime);
    std::unique_ptr<ktx::kit::VirtualKitWindow> kitPanel;
    auto* raiser = new RaiseWhileWaiting(&app);
    app.installEventFilter(raiser);
    TTela_Inicial* mainWindow = nullptr;
    // The first time it shows, the panel goes beside the main window, never
    // over it; at start-up the two are centred together.
    auto showKitPanel = [&](bool startUp) {
        const bool first = !kitPanel;
        if (first) {
            kitPanel = std::make_unique<ktx::kit::VirtualKitWindow>(virtualKit, platform,
                                                                    settings.get());
            kitPanel->setAttribute(Qt::WA_QuitOnClose, false);
            // Shown beside the main window, the panel leaves the keyboard
            // there: Ctrl+C must connect right after start-up.
            kitPanel->setAttribute(Qt::WA_ShowWithoutActivating);
            raiser->side = kitPanel.get();
        }
        if (first && mainWindow && mainWindow->screen()) {
            const QRect frame = mainWindow->frameGeometry();
            const QMargins decoration(mainWindow->geometry().left() - frame.left(),
                                      mainWindow->geometry().top() - frame.top(),
                                      frame.right() - mainWindow->geometry().right(),
                                      frame.bottom() - mainWindow->geometry().bottom());
            const SidePlacement place =
                placeBeside(frame, kitPanel->size().grownBy(decoration),
                            mainWindow->screen()->availableGeometry(), startUp);
            if (place.main != frame.topLeft()) mainWindow->move(place.main);
            kitPanel->move(place.side);
        }
        kitPanel->show();
        kitPanel->raise();
    };
    link::VirtualKitPortMaker virtualKitPort = [&]() -> std::unique_ptr<ktx::link::SerialPort> {
        showKitPanel(false);
        return std::make_unique<ktx::kit::VirtualKitPort>(virtualKit);
    };
    TTela_Inicial tela({platform, link::makePortFactory(portMap, virtualKitPort), serial.port, &portMap,
                        settings.get()});
    mainWindow = &tela;
    platform.setParentWindow(&tela);
    // On the virtual kit the cycle counter takes each step's cycles from its
    // core, so that an interrupt entered during the step counts too.
    tela.execution().kitCycles = [&tela, &virtualKit]() -> std::optional<uint64_t> {
        if (tela.ComPort1.portName() != ktx::link::kVirtualKitPort) return std::nullopt;
        return virtualKit.cpu().cycles();
    };
    const AssemblerFiles assembler =
        findAssembler(options, programDir, installedDataDir(programDir));
    tela.editor().setAssembler({QString::fromStdString(assembler.asm51),
                                QString::fromStdString(assembler.mod51)});
    tela.editor().setExamplesFolder(
        QString::fromStdString(findExamples(programDir, installedDataDir(programDir))));
    QObject::connect(&tela, &TTela_Inicial::closed, &app, &QCoreApplication::quit);
    tela.show();
    if (QScreen* s = tela.screen()) {
        tela.move(s->availableGeometry().center() - tela.frameGeometry().center() + tela.pos());
    }
    if (serial.port == ktx::link::kVirtualKitPort && options.screenshot.empty()) {
        awaitFrame(tela);
        showKitPanel(true);
    }

    // A source named on the command line (the desktop's "Abrir com") opens
    // in the editor as "&Abrir..." would open it after its dialog.
    if (!options.sourceFile.empty() && options.screenshot.empty())
        tela.editor().openEditorFile(QString::fromStdString(options.sourceFile));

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
