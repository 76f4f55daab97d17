#include "views/state_reader.h"

#include "controls/vcl_label.h"

#include "views/program_view.h"
#include "views/ram_views.h"
#include "views/register_panel.h"

namespace ktx::views {

namespace {

// Keeps Kit_Busy set while a block arrives, so that the change handlers the
// new texts fire never start an exchange in the middle of it; puts back what
// the caller had.
class HoldBusy {
public:
    explicit HoldBusy(link::SharedState& s) : state_(s), before_(s.Kit_Busy) {
        state_.Kit_Busy = true;
    }
    ~HoldBusy() { state_.Kit_Busy = before_; }
    HoldBusy(const HoldBusy&) = delete;
    HoldBusy& operator=(const HoldBusy&) = delete;

private:
    link::SharedState& state_;
    bool before_;
};

}  // namespace

StateReader::StateReader(ViewDeps deps, ProgramView& program, RegisterPanel& registers,
                         RamViews& ram)
    : deps_(deps), program_(program), registers_(registers), ram_(ram) {}

ViewSink StateReader::sink(ViewSink::Repaint repaint) {
    return ViewSink(&program_, &registers_, &ram_, repaint);
}

bool StateReader::Get_RegEsp() {
    HoldBusy busy(deps_.state);
    link::RegImage image;
    ViewSink s = sink();
    return deps_.kit.regImage(image, s);
}

bool StateReader::Get_Mem_RamInt(uint8_t row, bool repaint) {
    HoldBusy busy(deps_.state);
    ViewSink s = sink(repaint ? ViewSink::Repaint::Internal : ViewSink::Repaint::None);
    return deps_.kit.intWindow(row, s);
}

bool StateReader::Get_Mem_RamExt(uint16_t row, bool repaint) {
    HoldBusy busy(deps_.state);
    ViewSink s = sink(repaint ? ViewSink::Repaint::External : ViewSink::Repaint::None);
    return deps_.kit.extWindow(row, s);
}

bool StateReader::Get_Instruct(uint16_t address) {
    HoldBusy busy(deps_.state);
    ViewSink s = sink();
    return deps_.kit.progWindow(address, s);
}

std::string StateReader::Get_One_Instruct(InstructTarget target, int line) {
    const auto record = deps_.kit.record();
    if (!record) return {};
    if (target == InstructTarget::File) return decoder::fileLine(*record);
    if (line >= 0 && line < ProgramView::kLines) {
        if (controls::VclLabel* label = program_.Lbl_AddrMP[size_t(line)])
            label->setText(hex4(record->address));
    }
    return program_.lineText(*record);
}

link::Outcome StateReader::Get_Data_KTX_5170() {
    link::SharedState& state = deps_.state;
    state.Kit_Busy = true;
    // The external window comes without repaint, the internal one with.
    ViewSink s = sink(ViewSink::Repaint::Internal);
    const link::Outcome got = deps_.kit.getData(Load_Start_Addr, s);
    // After a wrong echo the link is still up: nothing may stay blocked.
    if (got != link::Outcome::LinkLost) state.Kit_Busy = false;
    return got;
}

}  // namespace ktx::views
