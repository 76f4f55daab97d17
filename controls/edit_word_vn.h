// `TEditWordVN` (the maker's unit `EditWordVeltrona`): a single-line edit
// that carries a 16-bit value, `EndWord`. External RAM cells keep their
// index in the view there.
#pragma once

#include <cstdint>

#include "controls/vcl_edit.h"

namespace ktx::controls {

class TEditWordVN : public VclEdit {
    Q_OBJECT
public:
    // An empty edit with EndWord 0.
    explicit TEditWordVN(QWidget* parent = nullptr) : VclEdit(parent) {}

    // The 16-bit value the handlers shared by many edits look at.
    uint16_t EndWord = 0;
};

}  // namespace ktx::controls
