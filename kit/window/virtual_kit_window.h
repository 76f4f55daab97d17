// "KTX-5170 Virtual": the virtual kit's front panel.
//
// A RESET button, the PC / keyboard ("Teclado") switch, the choice of the
// lab board, the four ports (a LED per pin, bit 7 on the left, lit while its
// latch bit is 1; the board's switches and buttons under their pins) and the
// peripherals of the board: its keypad, its push buttons and pulse sources,
// its 7-segment displays, its LCD and its serial terminal, with the board's
// notes for the student below them. A timer polls the kit every 50 ms: it
// lets a run in progress advance even while the program is not talking to
// the kit, and it refreshes what the panel shows. While a program runs, the
// LEDs and displays follow the pins live: each glows as brightly as it was
// lit for the share of the time since the last poll, as real ones on a port
// that changes faster than the eye can follow.
//
// While the panel has the keyboard (and its terminal has not), the PC keys
// 0-9, A-D, * and # press the keypad's keys for as long as they are held;
// keys with Ctrl, Alt or Meta are left alone, for the shortcuts.
#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "board/board_layout.h"
#include "kit/window/kit_led.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSettings;
class QTimer;
class QVBoxLayout;

namespace ktx::board {
class Board;
}
namespace ktx::platform {
class Platform;
}

namespace ktx::kit {

class BoardChooser;
class KeypadWidget;
class LcdWidget;
class PortStrip;
class SevenSegmentWidget;
class SourcesWidget;
class TerminalWidget;
class VirtualKit;

class VirtualKitWindow : public QWidget {
    Q_OBJECT
public:
    // Interval of the polling timer.
    static constexpr int kPollMs = 50;
    // How many of the board's notes stay shown, the newest last.
    static constexpr int kNotesShown = 3;

    // The panel of `kit`, which must outlive it, showing whatever board the
    // kit has (no choice of board).
    explicit VirtualKitWindow(VirtualKit& kit, QWidget* parent = nullptr);
    // The panel with the choice of board: the board remembered in `settings`
    // (nullptr: none is remembered) goes on the kit now; files are opened and
    // faults shown through `platform`. Both must outlive the panel.
    VirtualKitWindow(VirtualKit& kit, platform::Platform& platform, QSettings* settings,
                     QWidget* parent = nullptr);

    // Puts a board built from `layout` on the kit, started at the present
    // cycle (a run in progress goes on with it).
    void setBoard(const board::BoardLayout& layout);

    // The RESET button.
    QPushButton* resetButton() const { return reset_; }
    // The switch's two positions.
    QRadioButton* pcButton() const { return pc_; }
    QRadioButton* keyboardButton() const { return keyboard_; }
    // The LED of P1 bit `bit` (0-7).
    const KitLed* led(int bit) const;
    // The four ports.
    PortStrip* ports() const { return ports_; }
    // The choice of board (nullptr on a panel without one).
    BoardChooser* boardChooser() const { return chooser_; }
    // The board's keypad, push buttons and pulse sources, LCD and terminal;
    // nullptr when the board has none.
    KeypadWidget* keypad() const { return keypad_; }
    SourcesWidget* sources() const { return sources_; }
    LcdWidget* lcd() const { return lcd_; }
    TerminalWidget* terminal() const { return terminal_; }
    // The board's 7-segment displays, in the board file's order.
    const std::vector<SevenSegmentWidget*>& displays() const { return displays_; }
    // The board's notes shown, the newest last.
    QStringList notes() const { return notes_; }

public slots:
    // Advances the kit and shows the ports and the board.
    void poll();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The controls every panel has.
    void build();
    // Builds the views of the kit's present board in place of the old ones.
    void boardViewsChanged();
    // Moves the shown panel up when it now ends below the screen.
    void keepOnScreen();
    // The keypad's key for a PC key event, 0 when it is none.
    char keypadKey(const QKeyEvent* event) const;
    // Adds a note of the board's.
    void addNote(const QString& note);

    VirtualKit& kit_;
    QPushButton* reset_ = nullptr;
    QRadioButton* pc_ = nullptr;
    QRadioButton* keyboard_ = nullptr;
    BoardChooser* chooser_ = nullptr;
    PortStrip* ports_ = nullptr;
    QVBoxLayout* mainLayout_ = nullptr;
    QVBoxLayout* keypadColumn_ = nullptr;  // beside the ports
    QGroupBox* keypadBox_ = nullptr;
    QWidget* boardArea_ = nullptr;  // the other peripherals, below the ports
    KeypadWidget* keypad_ = nullptr;
    SourcesWidget* sources_ = nullptr;
    LcdWidget* lcd_ = nullptr;
    TerminalWidget* terminal_ = nullptr;
    std::vector<SevenSegmentWidget*> displays_;
    QLabel* notesLabel_ = nullptr;
    QStringList notes_;
    QTimer* timer_ = nullptr;
    const board::Board* shownBoard_ = nullptr;  // the board the views show
    uint64_t lastCycles_ = 0;                   // the core's cycles at the last poll
    QElapsedTimer sinceRun_;                    // wall time since a program last ran
};

}  // namespace ktx::kit
