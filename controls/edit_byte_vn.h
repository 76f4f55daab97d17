// `TEditByteVN` (the maker's unit `EditByteVeltrona`): a single-line edit
// that carries a byte, `EndByte`. Register fields keep the register's direct
// address there; internal RAM cells keep their index in the view.
#pragma once

#include <cstdint>

#include "controls/vcl_edit.h"

namespace ktx::controls {

class TEditByteVN : public VclEdit {
    Q_OBJECT
public:
    // An empty edit with EndByte 0.
    explicit TEditByteVN(QWidget* parent = nullptr) : VclEdit(parent) {}

    // The byte the handlers shared by many edits look at.
    uint8_t EndByte = 0;
};

}  // namespace ktx::controls
