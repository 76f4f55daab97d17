// The lab board's serial terminal on the panel: what the program sends
// shows on its screen, what the student types on the screen is sent to
// the program (Enter as CR), and the terminal's rate stands above it.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>
#include <string>

class QLabel;

namespace ktx::kit {

class VirtualKit;

// The terminal's screen: shows the received text, and sends what is typed
// on it instead of editing it.
class TerminalScreen : public QPlainTextEdit {
    Q_OBJECT
public:
    // An empty screen.
    explicit TerminalScreen(QWidget* parent = nullptr);

signals:
    // The student typed `text` on the screen.
    void typed(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TerminalWidget : public QWidget {
    Q_OBJECT
public:
    // Lines the screen keeps; older ones scroll away.
    static constexpr int kLinesKept = 2000;

    // The terminal of the kit's board (the board must have one); `kit` must
    // outlive the widget.
    explicit TerminalWidget(VirtualKit& kit, QWidget* parent = nullptr);

    // Shows what the terminal received since the last look.
    void refresh();
    // Sends `text` to the program as typed (each character as one byte,
    // Latin-1; others are not sent).
    void typeText(const QString& text);

    // The screen.
    TerminalScreen* screen() const { return screen_; }
    // The text on the screen.
    QString screenText() const;
    // The line that tells the terminal's rate.
    QString rateText() const;

private:
    VirtualKit& kit_;
    QLabel* rate_ = nullptr;
    TerminalScreen* screen_ = nullptr;
    std::string shown_;          // the terminal's screen text as last shown
    uint64_t shownTrimmed_ = 0;  // its screenTrimmed() then
};

}  // namespace ktx::kit
