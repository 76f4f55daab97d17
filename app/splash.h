// `FormSplash`: the borderless window shown while the program starts.
#pragma once

#include <QWidget>

namespace ktx::app {

class TFormSplash : public QWidget {
    Q_OBJECT
public:
    // How long the splash stays on screen.
    static constexpr int kShowMs = 3000;

    // The splash, centred on the screen, not shown yet.
    explicit TFormSplash(QWidget* parent = nullptr);

    // Keeps the splash on screen for `ms` milliseconds while nothing else
    // runs (it is repainted, but takes no input), then hides it.
    void FormHide(int ms = kShowMs);
};

}  // namespace ktx::app
