#include "app/conf_serial.h"

#include <QLabel>
#include <QPushButton>

#include "controls/vcl_radio_group.h"
#include "controls/vcl_style.h"

namespace ktx::app {

namespace {
// Ports offered, in the order of the radio group's items.
const char* const kPorts[] = {"COM1", "COM2", "COM3", "COM4", link::kVirtualKitPort};
}  // namespace

TConfSerial::TConfSerial(link::ComPort& port, QWidget* parent) : QDialog(parent), port_(port) {
    setObjectName(QStringLiteral("ConfSerial"));
    setWindowTitle(QStringLiteral("Configurar Serial"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(controls::vclFont("MS Sans Serif", -11));
    controls::setBackgroundColor(*this, controls::vcl::clBtnFace);
    setFixedSize(234, 161);

    Lbl_Func = new QLabel(this);
    Lbl_Func->move(8, 16);
    Lbl_Func->setFont(controls::vclFont("MS Sans Serif", -9, true));
    controls::setTextColor(*Lbl_Func, controls::vcl::clNavy);

    QStringList items;
    for (const char* p : kPorts) items.append(QString::fromUtf8(p));
    RadioGroup1 = new controls::VclRadioGroup(QStringLiteral("Serial"), items, 2, this);
    RadioGroup1->setGeometry(16, 48, 201, 65);
    RadioGroup1->setItemIndex(0);

    Button1 = new QPushButton(QStringLiteral("&OK"), this);
    Button1->setGeometry(24, 128, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    // Esc rejects the dialog, as the cancel button does.
    Button2 = new QPushButton(QStringLiteral("&Cancelar"), this);
    Button2->setGeometry(136, 128, 75, 25);
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    FormCreate();
}

void TConfSerial::FormCreate() {
    Lbl_Func->setText(controls::vclLineBreaks(
        QStringLiteral("Escolha o Endereço da porta em que\r\nestá instalado o KTX-5170")));
    Lbl_Func->adjustSize();
}

void TConfSerial::Button1Click() {
    const int i = RadioGroup1->itemIndex();
    if (i >= 0 && i < int(std::size(kPorts))) port_.setPortName(kPorts[i]);
    accept();
}

void TConfSerial::Button2Click() {
    reject();
}

}  // namespace ktx::app
