#include "app/serial_choice.h"

#include <QSettings>
#include <QStringList>

#include "app/options.h"

namespace ktx::app {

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

SerialChoice choiceForRun(const SerialChoice& remembered, const Options& options) {
    SerialChoice run = remembered;
    if (options.portGiven) run.port = options.port;
    for (const auto& [name, device] : options.portMap.overrides()) run.map.map(name, device);
    return run;
}

}  // namespace ktx::app
