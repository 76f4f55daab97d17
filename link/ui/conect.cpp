#include "link/ui/conect.h"

#include <QLabel>
#include <QPushButton>
#include <QCloseEvent>
#include <QShowEvent>

#include "controls/vcl_style.h"

namespace ktx::link {

using controls::vclFont;
namespace vcl = controls::vcl;

TConect::TConect(const QString& caption, QWidget* parent) : QDialog(parent) {
    setWindowTitle(caption);
    // On top of everything: the assembler's result window stays on top too,
    // and a load after assembling must not hide the note to press RESET.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    setFixedSize(305, 126);
    setFont(vclFont("MS Sans Serif", -11));
    // Modal for the main window only: the virtual kit's panel, with its
    // RESET button, stays usable while the window waits.
    setWindowModality(Qt::WindowModal);

    Label1 = new QLabel(QString::fromUtf8(kWaiting), this);
    Label1->setGeometry(40, 16, 250, 16);
    Label1->setFont(vclFont("MS Sans Serif", -11, true));
    controls::setTextColor(*Label1, vcl::clMaroon);

    Label2 = new QLabel(QString::fromUtf8("(Pressione o botão RESET do KTX-5170)"), this);
    // Far enough right that the runs' longer texts, moved left, still fit.
    Label2->setGeometry(60, 44, 240, 32);
    Label2->setFont(vclFont("MS Sans Serif", -11, true));
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    controls::setTextColor(*Label2, vcl::clNavy);

    Button1 = new QPushButton(QStringLiteral("&Cancelar"), this);
    Button1->setGeometry(115, 88, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &TConect::cancel);
}

void TConect::animate() {
    const QString text = Label1->text();
    if (text.size() < 37)
        Label1->setText(text + QLatin1Char('.'));
    else
        Label1->setText(QString::fromUtf8(kWaiting));
}

void TConect::setHint(int pixels, const QString& text) {
    Label2->move(Label2->x() - pixels, Label2->y());
    Label2->resize(Label2->width() + pixels, Label2->height());
    Label2->setText(controls::vclLineBreaks(text));
}

void TConect::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    if (onShown) onShown();
}

void TConect::cancel() {
    if (onCancel) onCancel();
    if (closeOnCancel) done(QDialog::Rejected);
}

// Escape is the cancel button.
void TConect::reject() { cancel(); }

void TConect::closeEvent(QCloseEvent* event) {
    event->ignore();
    // Where cancelling leaves the window open until the work under way
    // ends, the user's close box cancels like the button; a close asked by
    // the program (a lost link) closes at once.
    if (event->spontaneous() && !closeOnCancel) {
        cancel();
        return;
    }
    done(QDialog::Rejected);
}

void TConect::done(int result) {
    if (!closed_) {
        closed_ = true;
        if (onClosed) onClosed();
    }
    QDialog::done(result);
}

}  // namespace ktx::link
