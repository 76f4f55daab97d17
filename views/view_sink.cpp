#include "views/view_sink.h"

#include "views/program_view.h"
#include "views/ram_views.h"
#include "views/register_panel.h"

namespace ktx::views {

ViewSink::ViewSink(ProgramView* program, RegisterPanel* registers, RamViews* ram, Repaint repaint)
    : program_(program),
      registers_(registers),
      ram_(ram),
      repaintInt_(repaint == Repaint::Internal || repaint == Repaint::Both),
      repaintExt_(repaint == Repaint::External || repaint == Repaint::Both) {}

void ViewSink::registers(const link::RegImage& image) {
    if (registers_) registers_->showRegisters(image);
}

void ViewSink::intRow(int row, uint8_t address) {
    if (ram_) ram_->showIntRow(row, address, repaintInt_);
}

void ViewSink::intCell(int row, int col, uint8_t value) {
    if (ram_) ram_->showIntCell(row, col, value, repaintInt_);
}

void ViewSink::extRow(int row, uint16_t address) {
    if (ram_) ram_->showExtRow(row, address, repaintExt_);
}

void ViewSink::extCell(int row, int col, uint8_t value) {
    if (ram_) ram_->showExtCell(row, col, value, repaintExt_);
}

void ViewSink::progLine(int line, const decoder::InstructionRecord& record) {
    if (program_) program_->showLine(line, record);
}

void ViewSink::progDone(uint16_t) {
    if (program_) program_->finishFill();
}

}  // namespace ktx::views
