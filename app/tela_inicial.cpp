#include "app/tela_inicial.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include "app/captions.h"
#include "app/connection.h"
#include "app/control_arrays.h"
#include "app/editor_commands.h"
#include "app/execution.h"
#include "app/source_debug.h"
#include "app/memory_tools.h"
#include "platform/platform.h"
#include "app/router.h"
#include "app/shell_commands.h"
#include "app/transfer_commands.h"
#include "controls/vcl_panel.h"
#include "controls/vcl_style.h"
#include "views/program_view.h"
#include "views/ram_views.h"
#include "views/register_panel.h"
#include "views/state_reader.h"
#include "views/state_writer.h"

namespace ktx::app {

using controls::VclPanel;
namespace c = captions;

namespace {

// Height of a view panel's title strip.
constexpr int kTitleStripHeight = 24;

// A view panel at its place in the client area, hidden, with its title strip.
VclPanel* viewPanel(QWidget* client, const char* name, const QRect& geometry,
                    const QString& title) {
    auto* panel = new VclPanel(client);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setGeometry(geometry);
    panel->hide();
    if (!title.isEmpty()) {
        auto* strip = new VclPanel(title, panel);
        strip->setObjectName(QString::fromLatin1(name) + QStringLiteral("_Titulo"));
        const QRect inside = panel->clientRect();
        strip->setGeometry(inside.left(), inside.top(), inside.width(), kTitleStripHeight);
        strip->setFont(controls::vclFont("MS Sans Serif", -13, true));
        controls::setTextColor(*strip, controls::vcl::clMaroon);
    }
    return panel;
}

}  // namespace

TTela_Inicial::TTela_Inicial(ShellDeps deps, QWidget* parent)
    : QMainWindow(parent),
      ComPort1(std::move(deps.portFactory), deps.portName),
      Timer1(new QTimer(this)),
      platform_(deps.platform),
      link_(ComPort1, state_, *this),
      kitCommands_(link_),
      menus_(*this),
      shell_(std::make_unique<ShellCommands>(*this)),
      connection_(std::make_unique<ConnectionCommands>(*this)),
      execution_(std::make_unique<ExecutionCommands>(*this)),
      transfer_(std::make_unique<TransferCommands>(*this)),
      tools_(std::make_unique<MemoryTools>(*this)),
      editor_(std::make_unique<EditorCommands>(*this)),
      source_(std::make_unique<SourceDebug>(*this)),
      portMap_(deps.portMap),
      settings_(deps.settings) {
    setObjectName(QStringLiteral("Tela_Inicial"));
    router_ = std::make_unique<Router>(Router::Targets{state_, platform_, *shell_, *connection_,
                                                       *execution_, *transfer_, *tools_, *editor_,
                                                       *source_});
    menus_.setMainHandler([this](QAction* a) { router_->Main_MainMenuClick(a); });
    menus_.setEditorHandler([this](QAction* a) { editor_->EdPrg_MainMenuClick(a); });

    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    createFrame();
    createPanels();
    FormCreate();

    // Windows that live until the program ends, in the order of start-up.
    tools_->createWindows();
    execution_->createWindows();
    shell_->createWindows();
    execution_->onStateShown = [this] { source_->showPc(); };
}

TTela_Inicial::~TTela_Inicial() {
    Timer1->stop();
    ComPort1.close();
    // The controls go first, while the views their handlers call still exist.
    delete takeCentralWidget();
}

void TTela_Inicial::createFrame() {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(c::kTelaDesconectado.toString());
    setFont(controls::vclFont("MS Sans Serif", -11));
    controls::setBackgroundColor(*this, controls::vcl::clBtnFace);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(kClientSize.width(), kClientSize.height() - kStatusBarHeight);
    setCentralWidget(client);

    // The frame for the editor window fills the client area, under the panels.
    mdiArea_ = new QMdiArea(client);
    mdiArea_->setGeometry(client->rect());
    mdiArea_->setBackground(QColor::fromRgb(controls::vcl::clAppWorkSpace));
    mdiArea_->setFrameShape(QFrame::NoFrame);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(kStatusBarHeight);
    setStatusBar(StatusBar1);
    addStatusPanel(50);

    // No resizing: the window keeps the size its contents ask for.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TTela_Inicial::createPanels() {
    QWidget* client = centralWidget();
    P_MP = viewPanel(client, "P_MP", {0, 0, 336, 233}, QStringLiteral("Memória de Programa"));
    P_RM = viewPanel(client, "P_RM", {336, 0, 249, 218},
                     QStringLiteral("Registro do Microcontrolador"));
    P_TC =
        viewPanel(client, "P_TC", {585, 0, 217, 187}, QStringLiteral("Temporizadores/Contadores"));
    P_I = viewPanel(client, "P_I", {585, 187, 217, 90}, QStringLiteral("Interrupções"));
    P_MRI = viewPanel(client, "P_MRI", {585, 277, 217, 140}, QStringLiteral("Memória RAM Interna"));
    P_MRE = viewPanel(client, "P_MRE", {336, 219, 249, 198}, QStringLiteral("Memória RAM Externa"));
    P_VV = viewPanel(client, "P_VV", {0, 233, 336, 184}, QString());

    const views::ViewDeps deps{state_, kitCommands_, platform_};
    ramViews_ = std::make_unique<views::RamViews>(*P_MRI, *P_MRE, deps);
    registerPanel_ = std::make_unique<views::RegisterPanel>(*P_RM, *P_TC, *P_I, deps, *ramViews_);
    programView_ =
        std::make_unique<views::ProgramView>(*P_MP, deps, *registerPanel_, execution_->breakPoints);
    stateReader_ =
        std::make_unique<views::StateReader>(deps, *programView_, *registerPanel_, *ramViews_);
    stateWriter_ =
        std::make_unique<views::StateWriter>(deps, *programView_, *registerPanel_, *ramViews_);
    registerPanel_->writer = stateWriter_.get();
    ramViews_->writer = stateWriter_.get();

    connect(programView_.get(), &views::ProgramView::breakPointRequested, this,
            [this](uint16_t address) { execution_->Set_BreakPoint(address); });
    connect(programView_.get(), &views::ProgramView::goToRequested, this,
            [this](views::GoToMemory memory) { IrParaClick(memory); });
    connect(ramViews_.get(), &views::RamViews::goToRequested, this,
            [this](views::GoToMemory memory) { IrParaClick(memory); });
}

void TTela_Inicial::IrParaClick(views::GoToMemory memory) {
    tools_->showGoTo(memory);
}

void TTela_Inicial::FormCreate() {
    execution_->Timed_Run = false;
    execution_->Timed_Interval = 250;
    state_.Kit_Busy = true;
    state_.Link_State = link::kLinkDisconnected;

    menus_.Main_MainMenu();

    createControlArrays(*programView_, *registerPanel_, *ramViews_);

    state_.Kit_Busy = false;
}

std::array<VclPanel*, TTela_Inicial::kViewPanels> TTela_Inicial::viewPanels() const {
    return {P_MP, P_RM, P_TC, P_I, P_MRI, P_MRE, P_VV};
}

void TTela_Inicial::showPanels(bool visible) {
    for (VclPanel* p : viewPanels()) p->setVisible(visible);
    // A field of a hidden panel must not keep the focus: it would go on
    // taking the keys, and the menu's shortcuts (Ctrl+C) with them.
    QWidget* focused = QApplication::focusWidget();
    if (!visible && focused && isAncestorOf(focused) && !focused->isVisible()) setFocus();
}

void TTela_Inicial::setCaption(const QString& caption) {
    setWindowTitle(caption);
}

QString TTela_Inicial::caption() const {
    return windowTitle();
}

bool TTela_Inicial::isKeyboardMode() const {
    return windowTitle() == c::kTelaModoTeclado;
}

void TTela_Inicial::addStatusPanel(int width) {
    auto* panel = new QLabel(StatusBar1);
    panel->setFixedWidth(width);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    StatusBar1->addWidget(panel);
    statusPanels_.push_back(panel);
}

void TTela_Inicial::setStatusPanelCount(int count) {
    while (int(statusPanels_.size()) > count && count >= 0) {
        QLabel* panel = statusPanels_.back();
        statusPanels_.pop_back();
        StatusBar1->removeWidget(panel);
        delete panel;
    }
}

void TTela_Inicial::setStatusPanelWidth(int index, int width) {
    if (index >= 0 && index < int(statusPanels_.size()))
        statusPanels_[size_t(index)]->setFixedWidth(std::max(0, width));
}

int TTela_Inicial::statusPanelWidth(int index) const {
    if (index < 0 || index >= int(statusPanels_.size())) return 0;
    return statusPanels_[size_t(index)]->width();
}

void TTela_Inicial::setStatusText(int index, const QString& text) {
    if (index >= 0 && index < int(statusPanels_.size()))
        statusPanels_[size_t(index)]->setText(text);
}

QString TTela_Inicial::statusText(int index) const {
    if (index < 0 || index >= int(statusPanels_.size())) return QString();
    return statusPanels_[size_t(index)]->text();
}

void TTela_Inicial::armTimer(int intervalMs) {
    Timer1->setInterval(intervalMs);
    Timer1->start();
}

QSize TTela_Inicial::clientSize() const {
    const QWidget* bar = menuWidget();
    return {width(), height() - (bar ? bar->height() : 0)};
}

QString TTela_Inicial::portDescription() const {
    const std::string& name = ComPort1.portName();
    if (!portMap_) return QString::fromStdString(name);
    return QString::fromStdString(link::portDescription(name, *portMap_));
}

void TTela_Inicial::Timer1Timer() {
    if (editor_->Load_Request) {
        editor_->serviceLoadRequest();
        return;
    }
    if (execution_->Timed_Run) {
        execution_->timedRunTick();
        return;
    }
    if (!Conect) return;
    const QString role = Conect->windowTitle();
    if (role == c::kEsperaSinc) {
        execution_->syncRunTick();
    } else if (role == c::kEsperaBreakPoint) {
        execution_->runToBreakPointTick();
    } else if (role == c::kEsperaExecutando) {
        execution_->runTick();
    } else if (role == c::kEsperaConectando) {
        connection_->connectTick();
    }
}

void TTela_Inicial::tearDownWindows() {
    menus_.Main_MainMenu();
    // Closing one window must not keep the others open.
    try {
        execution_->closeWindowsAfterLinkLoss();
    } catch (...) {
    }
    try {
        if (Conect) Conect->close();
    } catch (...) {
    }
    try {
        tools_->closeWindows();
    } catch (...) {
    }
    setCaption(c::kTelaDesconectado.toString());
    showPanels(false);
    // No PC to show while disconnected.
    try {
        source_->showPc();
    } catch (...) {
    }
}

void TTela_Inicial::reportLinkLost() {
    platform_.showMessage(c::kMsgErroComunicacao.toString());
    activateWindow();
    setFocus();
}

void TTela_Inicial::closeEvent(QCloseEvent* e) {
    // The editor's text is saved, or let go, before the program ends.
    if (!editor_->mayCloseMainWindow()) {
        e->ignore();
        return;
    }
    Timer1->stop();
    ComPort1.close();
    e->accept();
    emit closed();
}

}  // namespace ktx::app
