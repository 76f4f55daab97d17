#include "link/serial_choice.h"

#include <QSettings>
#include <QStringList>

#include "link/port_map.h"

namespace ktx::link {

namespace {
constexpr auto kPortKey = "serial/port";
constexpr auto kMapGroup = "serial/devices";
}  // namespace

SerialChoice loadSerialChoice(QSettings& settings) {
    SerialChoice choice;
    const std::string port =
        normalizePortName(settings.value(kPortKey).toString().toStdString());
    if (!port.empty()) choice.port = port;
    settings.beginGroup(kMapGroup);
    for (const QString& name : settings.childKeys()) {
        const std::string com = normalizePortName(name.toStdString());
        const QString device = settings.value(name).toString();
        if (com.rfind("COM", 0) == 0 && !device.isEmpty()) choice.map.map(com, device.toStdString());
    }
    settings.endGroup();
    return choice;
}

void saveSerialChoice(QSettings& settings, const SerialChoice& choice) {
    settings.setValue(kPortKey, QString::fromStdString(choice.port));
    settings.remove(kMapGroup);
    settings.beginGroup(kMapGroup);
    for (const auto& [name, device] : choice.map.overrides())
        settings.setValue(QString::fromStdString(name), QString::fromStdString(device));
    settings.endGroup();
    settings.sync();
}

std::unique_ptr<QSettings> userSettings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("ktx5170"), QStringLiteral("ktx5170"));
}

SerialChoice choiceForRun(const SerialChoice& remembered, const std::optional<std::string>& port,
                          const PortMap& map) {
    SerialChoice run = remembered;
    if (port) run.port = *port;
    for (const auto& [name, device] : map.overrides()) run.map.map(name, device);
    return run;
}

}  // namespace ktx::link
