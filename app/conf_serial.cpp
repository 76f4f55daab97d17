#include "app/conf_serial.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>

#include "controls/vcl_radio_group.h"
#include "controls/vcl_style.h"

namespace ktx::app {

namespace {
// Ports offered, in the order of the radio group's items.
const char* const kPorts[] = {"COM1", "COM2", "COM3", "COM4", link::kVirtualKitPort};
constexpr int kComNames = 4;
}  // namespace

std::vector<SerialDevice> systemSerialDevices() {
    std::vector<SerialDevice> out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        out.push_back({info.systemLocation(), info.description()});
    return out;
}

TConfSerial::TConfSerial(link::ComPort& port, link::PortMap* map,
                         std::vector<SerialDevice> devices, QWidget* parent)
    : QDialog(parent), port_(port), map_(map), offered_(std::move(devices)) {
    setObjectName(QStringLiteral("ConfSerial"));
    setWindowTitle(QStringLiteral("Configurar Serial"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(controls::vclFont("MS Sans Serif", -11));
    controls::setBackgroundColor(*this, controls::vcl::clBtnFace);
    setFixedSize(330, 221);

    const link::PortMap defaults;
    for (int i = 0; i < kComNames; ++i)
        devices_[size_t(i)] = (map_ ? *map_ : defaults).deviceFor(kPorts[i]);

    Lbl_Func = new QLabel(this);
    Lbl_Func->move(8, 16);
    Lbl_Func->setFont(controls::vclFont("MS Sans Serif", -9, true));
    controls::setTextColor(*Lbl_Func, controls::vcl::clNavy);

    QStringList items;
    for (int i = 0; i < int(std::size(kPorts)); ++i) items.append(itemText(i));
    RadioGroup1 = new controls::VclRadioGroup(QStringLiteral("Serial"), items, 2, this);
    RadioGroup1->setGeometry(16, 48, 297, 75);

    Lbl_Device = new QLabel(this);
    Lbl_Device->setGeometry(16, 132, 297, 16);
    Cb_Device = new QComboBox(this);
    Cb_Device->setGeometry(16, 150, 297, 22);
    Cb_Device->setEnabled(map_ != nullptr);

    Button1 = new QPushButton(QStringLiteral("&OK"), this);
    Button1->setGeometry(24, 188, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    // Esc rejects the dialog, as the cancel button does.
    Button2 = new QPushButton(QStringLiteral("&Cancelar"), this);
    Button2->setGeometry(231, 188, 75, 25);
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    FormCreate();

    // The dialog opens on the port in use.
    int inUse = 0;
    for (int i = 0; i < int(std::size(kPorts)); ++i)
        if (port_.portName() == kPorts[i]) inUse = i;
    RadioGroup1->setItemIndex(inUse);
    itemChosen(inUse);
    connect(RadioGroup1, &controls::VclRadioGroup::clicked, this,
            [this](int index) { itemChosen(index); });
    connect(Cb_Device, &QComboBox::activated, this, [this](int row) { deviceChosen(row); });
}

void TConfSerial::FormCreate() {
    Lbl_Func->setText(controls::vclLineBreaks(
        QStringLiteral("Escolha o Endereço da porta em que\r\nestá instalado o KTX-5170")));
    Lbl_Func->adjustSize();
}

QString TConfSerial::itemText(int index) const {
    const QString name = QString::fromUtf8(kPorts[index]);
    if (index >= kComNames) return name;
    return QStringLiteral("%1  (%2)").arg(name, QString::fromStdString(devices_[size_t(index)]));
}

void TConfSerial::itemChosen(int index) {
    Cb_Device->clear();
    if (index < 0 || index >= kComNames) {
        Lbl_Device->setText(QStringLiteral("Dispositivo: nenhum, o kit virtual está no programa"));
        Cb_Device->setEnabled(false);
        return;
    }
    Lbl_Device->setText(QStringLiteral("Dispositivo da %1:").arg(QString::fromUtf8(kPorts[index])));
    Cb_Device->setEnabled(map_ != nullptr);
    // The device in use first among the offered ones, even when the system
    // does not list it now (an adapter unplugged).
    const QString current = QString::fromStdString(devices_[size_t(index)]);
    bool listed = false;
    for (const SerialDevice& d : offered_) listed = listed || d.path == current;
    if (!listed) Cb_Device->addItem(current, current);
    for (const SerialDevice& d : offered_) {
        const QString text =
            d.description.isEmpty() ? d.path : QStringLiteral("%1 — %2").arg(d.path, d.description);
        Cb_Device->addItem(text, d.path);
    }
    Cb_Device->setCurrentIndex(Cb_Device->findData(current));
}

void TConfSerial::deviceChosen(int row) {
    const int index = RadioGroup1->itemIndex();
    if (index < 0 || index >= kComNames || row < 0) return;
    devices_[size_t(index)] = Cb_Device->itemData(row).toString().toStdString();
    if (auto* b = RadioGroup1->button(index)) b->setText(itemText(index));
}

void TConfSerial::Button1Click() {
    if (map_) {
        const link::PortMap defaults;
        for (int i = 0; i < kComNames; ++i) {
            if (devices_[size_t(i)] == defaults.deviceFor(kPorts[i]))
                map_->unmap(kPorts[i]);
            else
                map_->map(kPorts[i], devices_[size_t(i)]);
        }
    }
    const int i = RadioGroup1->itemIndex();
    // Choosing a port always takes effect, at once when the port is open;
    // a new device for the port in use does too.
    if (i >= 0 && i < int(std::size(kPorts))) port_.setPortName(kPorts[i]);
    accept();
}

void TConfSerial::Button2Click() {
    reject();
}

}  // namespace ktx::app
