// The choice of the lab board on the virtual kit's panel: a list with the
// boards built into the program (by their descriptions) and "Abrir arquivo
// de placa...", which opens a board file through the desktop's file dialog.
// The choice (a built-in board's name or the file's path) is remembered in
// the settings and comes back at the next start. A board file with a fault,
// or one that cannot be read, gets a message box with the fault (its line
// and column) and the default board in its place.
#pragma once

#include <QString>
#include <QWidget>

#include "board/board_layout.h"

class QComboBox;
class QSettings;

namespace ktx::platform {
class Platform;
}

namespace ktx::kit {

class BoardChooser : public QWidget {
    Q_OBJECT
public:
    // The settings key of the choice.
    static constexpr const char* kSettingsKey = "kit_virtual/placa";
    // The caption of the list's last item.
    static constexpr const char* kOpenFileItem = "Abrir arquivo de placa...";

    // A list whose messages and file dialog go through `platform`, its
    // choice kept in `settings` (nullptr: not kept); both must outlive it.
    BoardChooser(platform::Platform& platform, QSettings* settings, QWidget* parent = nullptr);

    // The board remembered in the settings (the default board when none
    // is, or when the remembered one is unknown or its file faulty: then
    // with the message), shown as chosen in the list.
    board::BoardLayout restore();
    // The list.
    QComboBox* combo() const { return combo_; }
    // The choice now in use: a built-in board's name or a file's path.
    QString choice() const { return choice_; }

signals:
    // The user chose the board `layout`.
    void boardChosen(const ktx::board::BoardLayout& layout);

private:
    // The board of `choice` (a built-in board's name or a file's path);
    // with a fault, the message and the default board (and `ok` false).
    board::BoardLayout load(const QString& choice, bool& ok);
    // Shows the fault `error` of a board file.
    void reportFault(const QString& error);
    // Selects `choice` in the list, adding an item for a file.
    void select(const QString& choice);
    // Remembers `choice` in the settings.
    void remember(const QString& choice);
    // The user picked item `index`.
    void picked(int index);

    platform::Platform& platform_;
    QSettings* settings_;
    QComboBox* combo_ = nullptr;
    QString choice_;
};

}  // namespace ktx::kit
