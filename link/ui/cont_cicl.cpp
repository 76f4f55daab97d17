#include "link/ui/cont_cicl.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include "controls/vcl_panel.h"
#include "controls/vcl_style.h"

namespace ktx::link {

using controls::vclFont;
namespace vcl = controls::vcl;

TContCicl::TContCicl(QWidget* parent) : QDialog(parent) {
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

    Btn_Reset = new QPushButton(QStringLiteral("&Resetar"), this);
    Btn_Reset->setGeometry(24, 112, 75, 25);
    Btn_Reset->setDefault(true);
    Btn_Reset->setAutoDefault(true);
    connect(Btn_Reset, &QPushButton::clicked, this, [this] { Btn_ResetClick(); });

    Btn_Close = new QPushButton(QStringLiteral("&Fechar"), this);
    Btn_Close->setGeometry(131, 112, 75, 25);
    Btn_Close->setAutoDefault(false);
    connect(Btn_Close, &QPushButton::clicked, this, [this] { Btn_CloseClick(); });

    showTexts(hexText(0), decText(0));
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

void TContCicl::showTexts(const QString& hex, const QString& dec) {
    Lbl_ContCiclHex->setText(hex);
    Lbl_ContCiclHex->repaint();
    Lbl_ContCiclDec->setText(dec);
    Lbl_ContCiclDec->repaint();
}

// ---- Counting ----

void TContCicl::add(uint8_t length) {
    if (!Cycle_Counting) return;
    if (uint64_t(Cycle_Count) + length > UINT32_MAX)
        Cycle_Counting = false;
    else
        Cycle_Count += length;
}

void TContCicl::showCount() {
    if (Cycle_Counting)
        showTexts(hexText(Cycle_Count), decText(Cycle_Count));
    else
        showTexts(hexOverflowText(), decOverflowText());
}

void TContCicl::countStep(uint8_t length) {
    add(length);
    showCount();
}

// ---- Handlers ----

void TContCicl::FormShow() {
    Cycle_Counting = true;
    Cycle_Count = 0;
    showTexts(hexText(0), decText(0));
}

void TContCicl::Btn_ResetClick() {
    Cycle_Count = 0;
    showTexts(hexText(0), decText(0));
}

void TContCicl::Btn_CloseClick() {
    close();
}

void TContCicl::FormClose() {
    Cycle_Counting = false;
    Cycle_Count = 0;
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
