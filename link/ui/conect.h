// `Conect`: the waiting window, shown modally while the program waits for
// the kit: for its RESET byte after "&Conectar", and for the end of a run.
//
// The window only shows the wait: it animates its label and offers
// "&Cancelar". What a tick looks for and what cancelling means belong to the
// command that opened the window; it plugs them in through the callbacks.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace ktx::link {

class TConect : public QDialog {
    Q_OBJECT
public:
    // Caption of the connect role.
    static constexpr const char* kConnecting = "Conectando...";
    // Text of `Label1` when the wait starts.
    static constexpr const char* kWaiting = "Aguardando sinal do KTX-5170  ";

    explicit TConect(const QString& caption, QWidget* parent = nullptr);

    // Grows `Label1` by one dot, up to 37 characters, then starts again.
    void animate();

    // Moves `Label2` left by `pixels` and gives it `text` (a run's hint).
    void setHint(int pixels, const QString& text);

    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Button1;

    // Runs when the window is shown.
    std::function<void()> onShown;
    // Runs for "&Cancelar" and Escape; the window closes afterwards unless
    // `closeOnCancel` is false, in which case the close box cancels too.
    std::function<void()> onCancel;
    bool closeOnCancel = true;
    // Runs when the window closes, whatever closed it.
    std::function<void()> onClosed;

    // Closes the window with `result`; onClosed runs once.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    // The close box closes without cancelling (unless closeOnCancel is off).
    void closeEvent(QCloseEvent* event) override;

private:
    void cancel();
    bool shownOnce_ = false;
    bool closed_ = false;
};

}  // namespace ktx::link
