// What the processor views share: the objects every view works with, the
// memories the "Ender." headers name, and the hexadecimal texts in which the
// views hold the kit's state.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "link/kit_commands.h"
#include "link/shared_state.h"

namespace ktx::platform {
class Platform;
}

namespace ktx::views {

// The objects every view works with; all outlive the views.
struct ViewDeps {
    link::SharedState& state;  // Kit_Busy, User_Typed
    link::KitCommands& kit;    // the exchanges with the kit
    platform::Platform& platform;   // message boxes
};

// The memory an "Ender." header asks the go-to dialog for.
enum class GoToMemory : uint8_t {
    Programa,    // "de Programa"
    RamExterna,  // "Ram Externa"
    RamInterna,  // "Ram Interna"
};

// A byte as two upper-case hexadecimal digits.
inline QString hex2(unsigned value) {
    return QString::number(value & 0xFFu, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

// A 16-bit value as four upper-case hexadecimal digits.
inline QString hex4(unsigned value) {
    return QString::number(value & 0xFFFFu, 16).rightJustified(4, QLatin1Char('0')).toUpper();
}

// The value of a hexadecimal text; nothing when it is empty or not a number.
inline std::optional<unsigned> hexValue(const QString& text) {
    bool ok = false;
    const unsigned v = text.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return v;
}

// The value of a hexadecimal text, 0 when it is not a number.
inline unsigned hexOrZero(const QString& text) {
    return hexValue(text).value_or(0);
}

}  // namespace ktx::views
