#include "link/ui/cont_cicl.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "controls/vcl_panel.h"
#include "controls/vcl_style.h"
#include "isa51/machine_time.h"

namespace ktx::link {

using controls::vclFont;
namespace vcl = controls::vcl;

namespace {

// The crystal as typed in E_Cristal: MHz without the unit.
QString crystalFieldText(uint64_t hz) {
    QString text = QString::fromStdString(isa::formatCrystal(hz));
    text.chop(4);  // " MHz"
    return text;
}

}  // namespace

TContCicl::TContCicl(QWidget* parent) : QDialog(parent), Crystal_Hz(isa::kKitCrystalHz) {
    setObjectName(QStringLiteral("ContCicl"));
    setWindowTitle(QStringLiteral("Contador de Ciclos"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(false);
    setFixedSize(kClientSize);
    setFont(vclFont("MS Sans Serif", -11));
    controls::setBackgroundColor(*this, vcl::clBtnFace);

    Panel7 = new controls::VclPanel(QStringLiteral("Ciclos Decorridos"), this);
    Panel7->setObjectName(QStringLiteral("Panel7"));
    Panel7->setGeometry(8, 8, 214, 25);
    Panel7->setFont(vclFont("MS Sans Serif", -13, true));
    controls::setTextColor(*Panel7, vcl::clMaroon);

    const auto counterLabel = [this](const char* name, int top) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(16, top, 206, 18);
        l->setFont(vclFont("Courier New", -13, true));
        controls::setTextColor(*l, vcl::clNavy);
        return l;
    };
    Lbl_ContCiclHex = counterLabel("Lbl_ContCiclHex", 48);
    Lbl_ContCiclDec = counterLabel("Lbl_ContCiclDec", 74);
    Lbl_CiclMaq = counterLabel("Lbl_CiclMaq", 100);
    Lbl_Tempo = counterLabel("Lbl_Tempo", 126);

    Lbl_Cristal = new QLabel(QStringLiteral("Cristal (MHz):"), this);
    Lbl_Cristal->setObjectName(QStringLiteral("Lbl_Cristal"));
    Lbl_Cristal->setGeometry(16, 155, 90, 16);
    E_Cristal = new QLineEdit(crystalFieldText(Crystal_Hz), this);
    E_Cristal->setObjectName(QStringLiteral("E_Cristal"));
    E_Cristal->setGeometry(110, 152, 96, 21);
    E_Cristal->setMaxLength(12);
    E_Cristal->setToolTip(QString::fromUtf8("Frequência do cristal do kit, em MHz (11,0592 no KTX-5170)"));
    connect(E_Cristal, &QLineEdit::editingFinished, this, [this] { E_CristalEditingFinished(); });
    Lbl_Aviso = new QLabel(this);
    Lbl_Aviso->setObjectName(QStringLiteral("Lbl_Aviso"));
    Lbl_Aviso->setGeometry(16, 176, 206, 16);
    controls::setTextColor(*Lbl_Aviso, vcl::clMaroon);

    Btn_Reset = new QPushButton(QStringLiteral("&Resetar"), this);
    Btn_Reset->setGeometry(24, 198, 75, 25);
    Btn_Reset->setDefault(true);
    Btn_Reset->setAutoDefault(true);
    connect(Btn_Reset, &QPushButton::clicked, this, [this] { Btn_ResetClick(); });

    Btn_Close = new QPushButton(QStringLiteral("&Fechar"), this);
    Btn_Close->setGeometry(131, 198, 75, 25);
    Btn_Close->setAutoDefault(false);
    connect(Btn_Close, &QPushButton::clicked, this, [this] { Btn_CloseClick(); });

    showTexts(hexText(0), decText(0));
    showMachine();
}

// ---- Texts ----

QString TContCicl::hexText(uint32_t total) {
    return QStringLiteral("Hexa    =    ") +
           QString::number(total, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

QString TContCicl::decText(uint32_t total) {
    return QStringLiteral("Decimal = ") +
           QString::number(total).rightJustified(11, QLatin1Char(' '));
}

QString TContCicl::hexOverflowText() {
    return QStringLiteral("Hexa    =    OverFlow!");
}

QString TContCicl::decOverflowText() {
    return QStringLiteral("Decimal =    OverFlow!");
}

QString TContCicl::machineText(uint64_t cycles) {
    return QString::fromUtf8("Máquina = ") +
           QString::number(cycles).rightJustified(11, QLatin1Char(' '));
}

QString TContCicl::timeText(uint64_t cycles, uint64_t crystalHz) {
    return QStringLiteral("Tempo   = ") +
           QString::fromStdString(isa::formatMachineTime(cycles, crystalHz))
               .rightJustified(11, QLatin1Char(' '));
}

void TContCicl::showMachine() {
    Lbl_CiclMaq->setText(machineText(Machine_Cycles));
    Lbl_CiclMaq->repaint();
    Lbl_Tempo->setText(timeText(Machine_Cycles, Crystal_Hz));
    Lbl_Tempo->repaint();
}

void TContCicl::showTexts(const QString& hex, const QString& dec) {
    Lbl_ContCiclHex->setText(hex);
    Lbl_ContCiclHex->repaint();
    Lbl_ContCiclDec->setText(dec);
    Lbl_ContCiclDec->repaint();
}

// ---- Counting ----

void TContCicl::add(uint8_t length, uint32_t cycles) {
    if (!Cycle_Counting) return;
    if (uint64_t(Cycle_Count) + length > UINT32_MAX) {
        Cycle_Counting = false;
    } else {
        Cycle_Count += length;
        Machine_Cycles += cycles;
    }
}

void TContCicl::showCount() {
    if (Cycle_Counting)
        showTexts(hexText(Cycle_Count), decText(Cycle_Count));
    else
        showTexts(hexOverflowText(), decOverflowText());
    showMachine();
}

void TContCicl::countStep(uint8_t length, uint32_t cycles) {
    add(length, cycles);
    showCount();
}

// ---- Handlers ----

void TContCicl::FormShow() {
    Cycle_Counting = true;
    Cycle_Count = 0;
    Machine_Cycles = 0;
    showTexts(hexText(0), decText(0));
    showMachine();
}

void TContCicl::Btn_ResetClick() {
    Cycle_Count = 0;
    Machine_Cycles = 0;
    showTexts(hexText(0), decText(0));
    showMachine();
}

void TContCicl::Btn_CloseClick() {
    close();
}

void TContCicl::FormClose() {
    Cycle_Counting = false;
    Cycle_Count = 0;
    Machine_Cycles = 0;
}

void TContCicl::E_CristalEditingFinished() {
    if (const auto hz = isa::parseCrystalMHz(E_Cristal->text().trimmed().toStdString())) {
        Crystal_Hz = *hz;
        Lbl_Aviso->clear();
    } else {
        Lbl_Aviso->setText(QString::fromUtf8("Cristal inválido: de 0,000001 a 100 MHz"));
    }
    E_Cristal->setText(crystalFieldText(Crystal_Hz));
    showMachine();
}

void TContCicl::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TContCicl::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void TContCicl::reject() {
    close();
}

}  // namespace ktx::link
