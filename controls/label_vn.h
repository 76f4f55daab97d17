// `TLabelVN` (the maker's unit `Componentes_Veltrona`): a label that shows one
// bit of a special-function register. The handler shared by all bit labels
// finds out which bit was clicked from `EndByte` and `EndBit`.
#pragma once

#include <cstdint>

#include "controls/vcl_label.h"

namespace ktx::controls {

class TLabelVN : public VclLabel {
    Q_OBJECT
public:
    // An empty label; the bit may be changed.
    explicit TLabelVN(QWidget* parent = nullptr) : VclLabel(parent) {}

    // The bit may be changed by clicking (default true).
    bool BitEnb = true;
    // Direct address of the register whose bit the label shows.
    uint8_t EndByte = 0;
    // Number of the bit (0 = least significant).
    uint8_t EndBit = 0;
};

}  // namespace ktx::controls
