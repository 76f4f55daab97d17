// Shows the blocks of an exchange in the views as they arrive: the register
// image in the register panel, the RAM windows in the RAM views, the program
// window in the program memory view. A view left out (null) ignores its
// blocks.
#pragma once

#include "link/kit_commands.h"

namespace ktx::views {

class ProgramView;
class RegisterPanel;
class RamViews;

class ViewSink : public link::BlockSink {
public:
    // Which RAM windows repaint every label and cell as soon as it is set.
    enum class Repaint { None, Internal, External, Both };

    // A sink over the given views.
    ViewSink(ProgramView* program, RegisterPanel* registers, RamViews* ram,
             Repaint repaint = Repaint::None);

    void registers(const link::RegImage& image) override;
    void intRow(int row, uint8_t address) override;
    void intCell(int row, int col, uint8_t value) override;
    void extRow(int row, uint16_t address) override;
    void extCell(int row, int col, uint8_t value) override;
    void progLine(int line, const decoder::InstructionRecord& record) override;
    void progDone(uint16_t address) override;

private:
    ProgramView* program_;
    RegisterPanel* registers_;
    RamViews* ram_;
    bool repaintInt_;
    bool repaintExt_;
};

}  // namespace ktx::views
