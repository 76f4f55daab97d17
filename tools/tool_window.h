// What the three memory tools share: the views they act on, and a window of
// their kind.
//
// A tool window lives from start-up to the end of the program and is only
// shown and hidden. It is modeless and stands over the main window, has a
// fixed size and a fixed border with the system menu, and opens centred on
// the screen. Escape works its cancel button, also from inside an entry
// field; Enter in an entry field completes the field and then works the
// default button, when the window has one.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "views/hex_entry.h"
#include "views/view_common.h"

class QLabel;
class QPushButton;

namespace ktx::controls {
class VclEdit;
class VclPanel;
}  // namespace ktx::controls
namespace ktx::views {
class ProgramView;
class RegisterPanel;
class RamViews;
}  // namespace ktx::views

namespace ktx::tools {

// The main window's state, link and views, which the tools read and move.
struct ToolViews {
    views::ViewDeps deps;  // Kit_Busy and the entry state, the kit, messages
    views::ProgramView& program;
    views::RegisterPanel& registers;
    views::RamViews& ram;
};

class ToolWindow : public QDialog {
    Q_OBJECT
public:
    // Extra buttons of the title bar.
    enum class TitleButtons { SystemMenuOnly, WithMinimize };

    ToolWindow(const QString& caption, QSize size, TitleButtons buttons, ToolViews views,
               QWidget* parent);
    ~ToolWindow() override;

    // Shows the window (centred on the screen the first time), its first
    // entry field taking the focus with the caret at its start; when it is
    // already shown, brings it to the front.
    void showWindow();

protected:
    // The window's header: a panel across the top with a maroon bold caption.
    controls::VclPanel* makeHeader(const QString& caption, int height);
    // A navy bold label at (x, y).
    QLabel* makeLabel(const QString& text, int x, int y);
    // A button; the cancel button also answers Escape, the default button
    // Enter. No other button takes Enter for itself.
    QPushButton* makeButton(const QString& caption, const QRect& geometry, bool isDefault);
    // A hexadecimal entry field `width` digits wide holding `text`, in
    // Courier New bold of `fontHeight` pixels, whose typed digits overwrite
    // as `style` says; `limitCaret` keeps the caret on the last digit before
    // a digit acts. `change` runs on every later change of its text.
    controls::VclEdit* makeField(const views::HexEntry& entry, views::HexEntry::Overwrite style,
                                 int width, const QString& text, int fontHeight, bool limitCaret,
                                 std::function<void()> change = {});

    // True while the port to the kit is open: a field changed after the
    // link went down (its window closing) must not start an exchange.
    bool linkOpen() const;

    // The cancel button's action (Escape, the close box).
    virtual void cancel() = 0;
    void reject() override { cancel(); }

private:
    link::KitCommands& kit_;
    std::vector<controls::VclEdit*> fields_;  // the entry fields, first made first
    bool placed_ = false;
};

// Fetches the program view's window again from the address of its first
// line: line 1's label takes that address and the view's scroll bar moves
// one position down, which makes the view list from line 1's address.
void refetchProgramView(ToolViews& v);

// Makes the program view list from `address` (clamped to the scroll bar's
// range) as its scroll bar does when moved there; one position below the
// present one lists from exactly that address too, not from the next
// instruction. A position the bar already has fetches nothing.
void moveProgramView(ToolViews& v, uint16_t address);

}  // namespace ktx::tools
