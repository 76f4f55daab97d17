// `Sobre`: the About window, made at start-up and shown modally by "&Sobre".
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace ktx::app {

// The maker's line of the About window.
inline constexpr const char* kMakerLine = "Veltrona Tecnologia - 2026";

class TSobre : public QDialog {
    Q_OBJECT
public:
    // The About window, hidden.
    explicit TSobre(QWidget* parent = nullptr);

    QLabel* Image1;        // the picture
    QLabel* Label2;        // "KTX-5170"
    QLabel* Label1;        // the maker's line
    QPushButton* Button1;  // "OK": closes the window
};

}  // namespace ktx::app
