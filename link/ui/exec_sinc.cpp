#include "link/ui/exec_sinc.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include "controls/vcl_radio_group.h"
#include "controls/vcl_style.h"

namespace ktx::link {

using controls::vclFont;
namespace vcl = controls::vcl;

namespace {
// Milliseconds of the items "1 s", "2 s", "5 s", "10 s".
constexpr uint16_t kIntervals[] = {1000, 2000, 5000, 10000};
}  // namespace

TExecSinc::TExecSinc(QTimer& timer, uint16_t& interval, QWidget* parent)
    : QDialog(parent), timer_(timer), interval_(interval) {
    setObjectName(QStringLiteral("ExecSinc"));
    setWindowTitle(QStringLiteral("Execução Sincronizada"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientSize);
    setFont(vclFont("MS Sans Serif", -11));
    controls::setBackgroundColor(*this, vcl::clBtnFace);

    Label1 = new QLabel(QStringLiteral("Tempo entre execuções"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(16, 8);
    Label1->setFont(vclFont("MS Sans Serif", -11, true));
    controls::setTextColor(*Label1, vcl::clMaroon);
    Label1->adjustSize();

    RadioGroup1 = new controls::VclRadioGroup(QStringLiteral("Tempos"),
                                              {QStringLiteral("1 s"), QStringLiteral("2 s"),
                                               QStringLiteral("5 s"), QStringLiteral("10 s")},
                                              2, this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setGeometry(16, 26, 273, 57);
    RadioGroup1->setItemIndex(1);

    Button2 = new QPushButton(QStringLiteral("&OK"), this);
    Button2->setGeometry(56, 92, 75, 25);
    Button2->setDefault(true);
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    // Escape rejects the dialog, as the cancel button does.
    Button1 = new QPushButton(QStringLiteral("&Cancelar"), this);
    Button1->setGeometry(174, 92, 75, 25);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

uint16_t TExecSinc::intervalOf(int index) {
    if (index < 0 || index >= int(std::size(kIntervals))) return 0;
    return kIntervals[index];
}

void TExecSinc::Button2Click() {
    const bool running = timer_.isActive();
    timer_.stop();
    if (const uint16_t ms = intervalOf(RadioGroup1->itemIndex())) interval_ = ms;
    timer_.setInterval(interval_);
    if (running) timer_.start();
    accept();
}

void TExecSinc::Button1Click() {
    reject();
}

void TExecSinc::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen.
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

}  // namespace ktx::link
