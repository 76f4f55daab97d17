// `Tela_Inicial`: the main window, frame of the whole user interface.
//
// It owns everything that lives for the whole run: the serial component
// `ComPort1` and the link over it, the shared state, `Timer1`, the seven view
// panels with the views and their control arrays, the menus and the router,
// and one object per subsystem whose commands the router runs. The link
// tears the windows down through the LinkHost interface that this window
// implements. Every dialog and message goes through the platform seam.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/menus.h"
#include "link/com_port.h"
#include "link/port_map.h"
#include "link/kit_commands.h"
#include "link/link.h"
#include "link/shared_state.h"

class QDialog;
class QLabel;
class QMdiArea;
class QSettings;
class QStatusBar;
class QTimer;

namespace ktx::controls {
class VclPanel;
}
namespace ktx::views {
class ProgramView;
class RegisterPanel;
class RamViews;
class StateReader;
class StateWriter;
enum class GoToMemory : uint8_t;
}  // namespace ktx::views

namespace ktx::platform {
class Platform;
}

namespace ktx::app {

class Router;
class ShellCommands;
class ConnectionCommands;
class ExecutionCommands;
class TransferCommands;
class MemoryTools;
class EditorCommands;
class SourceDebug;

// What the main window is built with.
struct ShellDeps {
    platform::Platform& platform;                  // dialogs and messages
    link::ComPort::Factory portFactory;  // makes the implementation behind a port name
    std::string portName = "COM1";       // the port of ComPort1 at start
    link::PortMap* portMap = nullptr;    // the devices behind COM1..COM4 (the factory's)
    QSettings* settings = nullptr;       // where the serial choice is remembered
};

class TTela_Inicial : public QMainWindow, public link::LinkHost {
    Q_OBJECT
public:
    // Size of the client area (below the menu bar, status bar included).
    static constexpr QSize kClientSize{801, 459};
    // Height of the status bar.
    static constexpr int kStatusBarHeight = 19;
    // The seven view panels.
    static constexpr int kViewPanels = 7;

    // Creates the window; its creation handler `FormCreate` runs now, then
    // the windows that live for the whole run are made, hidden.
    explicit TTela_Inicial(ShellDeps deps, QWidget* parent = nullptr);
    ~TTela_Inicial() override;

    // ---- Components ----
    link::ComPort ComPort1;  // the serial component
    QTimer* Timer1;          // disabled at start; tick handler Timer1Timer

    // ---- Panels (hidden until the kit is connected) ----
    controls::VclPanel* P_MP;   // "Memória de Programa"
    controls::VclPanel* P_RM;   // "Registro do Microcontrolador"
    controls::VclPanel* P_TC;   // "Temporizadores/Contadores"
    controls::VclPanel* P_I;    // "Interrupções"
    controls::VclPanel* P_MRI;  // "Memória RAM Interna"
    controls::VclPanel* P_MRE;  // "Memória RAM Externa"
    controls::VclPanel* P_VV;   // empty
    QStatusBar* StatusBar1;     // the status bar

    // The waiting window while one is open (set by the command that opens it).
    QPointer<QDialog> Conect;

    // ---- Subsystems ----
    // Dialogs, messages, help, printing and processes.
    platform::Platform& platform() { return platform_; }
    // Link_State, Kit_Busy and the other state the windows and the link share.
    link::SharedState& state() { return state_; }
    // The byte handshake over ComPort1.
    link::Link& link() { return link_; }
    // The kit's command set over the link; the views run their exchanges here.
    link::KitCommands& kit() { return kitCommands_; }
    // The menu table and the current menu.
    Menus& menus() { return menus_; }
    // The router of the disconnected and connected menus.
    Router& router() { return *router_; }
    // Exit, help, About, serial-port choice.
    ShellCommands& shell() { return *shell_; }
    // Connecting and disconnecting.
    ConnectionCommands& connection() { return *connection_; }
    // Runs, steps, breakpoints, timed execution, cycle counter.
    ExecutionCommands& execution() { return *execution_; }
    // Loading and saving programs.
    TransferCommands& transfer() { return *transfer_; }
    // Fill memory, change bit, go to address.
    MemoryTools& tools() { return *tools_; }
    // The editor window, its menu's router and its load request.
    EditorCommands& editor() { return *editor_; }
    // The source window: the PC's source line, breakpoints on lines, reload.
    SourceDebug& source() { return *source_; }
    // The program memory view in P_MP.
    views::ProgramView& programView() { return *programView_; }
    // The register panel in P_RM, P_TC and P_I.
    views::RegisterPanel& registerPanel() { return *registerPanel_; }
    // The RAM views in P_MRI and P_MRE.
    views::RamViews& ramViews() { return *ramViews_; }
    // Reads the kit's state into the views (Get_RegEsp, Get_Mem_RamInt,
    // Get_Mem_RamExt, Get_Instruct, Get_Data_KTX_5170; Load_Start_Addr).
    views::StateReader& stateReader() { return *stateReader_; }
    // Writes what the user types and clicks in the views to the kit
    // (Edt_RegEsp, the RAM cell writes).
    views::StateWriter& stateWriter() { return *stateWriter_; }
    // The frame in which the editor window lives.
    QMdiArea* mdiArea() const { return mdiArea_; }
    // The devices behind COM1..COM4 that ComPort1 opens (null: the defaults,
    // not changeable here).
    link::PortMap* portMap() const { return portMap_; }
    // Where the serial choice is remembered between runs (null: nowhere).
    QSettings* settings() const { return settings_; }
    // The port in use as the user reads it: "COM1 (/dev/ttyUSB0)", or a
    // device path or the virtual kit's name alone.
    QString portDescription() const;

    // ---- Operations other subsystems perform on the main window ----
    // The seven view panels, in the order P_MP, P_RM, P_TC, P_I, P_MRI, P_MRE, P_VV.
    std::array<controls::VclPanel*, kViewPanels> viewPanels() const;
    // Shows or hides the seven view panels together.
    void showPanels(bool visible);
    // Sets the main window's caption.
    void setCaption(const QString& caption);
    // The main window's caption.
    QString caption() const;
    // True in keyboard mode, which only the caption records.
    bool isKeyboardMode() const;
    // Number of status-bar panels.
    int statusPanelCount() const { return int(statusPanels_.size()); }
    // Adds a status-bar panel of the given width.
    void addStatusPanel(int width);
    // Keeps the first `count` status-bar panels and removes the others.
    void setStatusPanelCount(int count);
    // Sets the width of status-bar panel `index`.
    void setStatusPanelWidth(int index, int width);
    // Width of status-bar panel `index` (0 when there is none).
    int statusPanelWidth(int index) const;
    // Writes the text of status-bar panel `index`.
    void setStatusText(int index, const QString& text);
    // Text of status-bar panel `index`.
    QString statusText(int index) const;
    // Arms Timer1 with an interval in milliseconds.
    void armTimer(int intervalMs);
    // Size of the client area: the window below its menu bar.
    QSize clientSize() const;

    // Tick handler of Timer1: the editor's load request, then timed
    // execution, then the open waiting window by its caption.
    void Timer1Timer();

    // ---- LinkHost ----
    // Disconnected menu, tool windows closed, disconnected caption, panels hidden.
    void tearDownWindows() override;
    // "Erro de Comunicação!", then the focus back to the main window.
    void reportLinkLost() override;

signals:
    // The main window was closed: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void FormCreate();
    void createFrame();
    void createPanels();
    // Click on an "Ender." header: the go-to dialog on that memory.
    void IrParaClick(views::GoToMemory memory);

    platform::Platform& platform_;
    link::SharedState state_;
    link::Link link_;
    link::KitCommands kitCommands_;
    Menus menus_;
    std::unique_ptr<ShellCommands> shell_;
    std::unique_ptr<ConnectionCommands> connection_;
    std::unique_ptr<ExecutionCommands> execution_;
    std::unique_ptr<TransferCommands> transfer_;
    std::unique_ptr<MemoryTools> tools_;
    std::unique_ptr<EditorCommands> editor_;
    std::unique_ptr<SourceDebug> source_;
    std::unique_ptr<Router> router_;
    std::unique_ptr<views::ProgramView> programView_;
    std::unique_ptr<views::RegisterPanel> registerPanel_;
    std::unique_ptr<views::RamViews> ramViews_;
    std::unique_ptr<views::StateReader> stateReader_;
    std::unique_ptr<views::StateWriter> stateWriter_;
    QMdiArea* mdiArea_ = nullptr;
    link::PortMap* portMap_ = nullptr;
    QSettings* settings_ = nullptr;
    std::vector<QLabel*> statusPanels_;
};

}  // namespace ktx::app
