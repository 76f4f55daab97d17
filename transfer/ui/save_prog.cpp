#include "transfer/ui/save_prog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "platform/platform.h"
#include "controls/vcl_edit.h"
#include "controls/vcl_panel.h"
#include "controls/vcl_style.h"

namespace ktx::transfer {

namespace vcl = controls::vcl;
using controls::VclEdit;
using controls::vclFont;

namespace {

constexpr int kWidth = 4;  // digits of an address

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

QString hex4(unsigned value) {
    return QString::number(value & 0xFFFFu, 16).rightJustified(kWidth, u'0').toUpper();
}

}  // namespace

TSaveProg::TSaveProg(platform::Platform& platform, QWidget* parent)
    : QDialog(parent), platform_(platform) {
    setObjectName(QStringLiteral("SaveProg"));
    setWindowTitle(QString::fromUtf8(kCaption));
    // A fixed single border with only the system menu.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(274, 153);
    setFont(vclFont("MS Sans Serif", -11));
    controls::setBackgroundColor(*this, vcl::clBtnFace);

    Panel1 = new controls::VclPanel(QString::fromUtf8(kCaption), this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 8, 258, 30);
    Panel1->setFont(vclFont("MS Sans Serif", -13, true));
    controls::setTextColor(*Panel1, vcl::clMaroon);

    Label2 = new QLabel(QString::fromUtf8("A partir do endereço"), this);
    Label2->setGeometry(12, 64, 108, 16);
    auto makeField = [this](const char* name, int x) {
        auto* field = new VclEdit(this);
        field->setObjectName(QString::fromLatin1(name));
        field->setGeometry(x, 60, 50, 22);
        field->setFont(vclFont("Courier New", -13, true));
        field->setMaxLength(kWidth);
        field->setUpperCase(true);
        field->setText(QStringLiteral("0000"));
        field->onEnter = [this, field] { EnderEnter(field); };
        field->onExit = [this, field] { EnderExit(field); };
        field->onKeyPress = [this, field](QChar& key) { EnderKeyPress(field, key); };
        return field;
    };
    Ender_INI = makeField("Ender_INI", 122);
    Label3 = new QLabel(QString::fromUtf8("até"), this);
    Label3->setGeometry(180, 64, 24, 16);
    Label3->setAlignment(Qt::AlignCenter);
    Ender_FIM = makeField("Ender_FIM", 206);

    Button1 = new QPushButton(QStringLiteral("&OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(48, 108, 75, 25);
    Button1->setDefault(true);
    Button1->setAutoDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    Button2 = new QPushButton(QStringLiteral("&Cancela"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(151, 108, 75, 25);
    Button2->setAutoDefault(false);
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    Ender_INI->setFocus();
}

std::optional<uint16_t> TSaveProg::valueOf(VclEdit* field, bool report) {
    bool ok = false;
    const unsigned v = field->text().toUInt(&ok, 16);
    if (ok && v <= 0xFFFF) return static_cast<uint16_t>(v);
    if (report) {
        platform_.showMessage(
            QString::fromUtf8("'%1' não é um valor hexadecimal válido").arg(field->text()));
    }
    return std::nullopt;
}

std::optional<std::pair<uint16_t, uint16_t>> TSaveProg::range() const {
    if (Ender_INI->text() == QLatin1String(kCancelled)) return std::nullopt;
    bool okFirst = false, okLast = false;
    const unsigned first = Ender_INI->text().toUInt(&okFirst, 16);
    const unsigned last = Ender_FIM->text().toUInt(&okLast, 16);
    if (!okFirst || !okLast || first > 0xFFFF || last > 0xFFFF) return std::nullopt;
    return std::make_pair(static_cast<uint16_t>(first), static_cast<uint16_t>(last));
}

void TSaveProg::Button1Click() {
    // A field still being typed in is completed first, as leaving it would.
    for (VclEdit* field : {Ender_INI, Ender_FIM}) {
        if (!field->hasFocus()) continue;
        if (field->text().isEmpty())
            field->setText(entryText_);
        else if (const auto v = valueOf(field, false))
            field->setText(hex4(*v));
    }
    const auto first = valueOf(Ender_INI, true);
    if (!first) return;
    const auto last = valueOf(Ender_FIM, true);
    if (!last) return;
    if (*first > *last) {
        platform_.showMessage(QString::fromUtf8("Erro com a entrada dos endereços!"));
        return;
    }
    accept();
}

void TSaveProg::Button2Click() {
    Ender_INI->setText(QString::fromLatin1(kCancelled));
    QDialog::reject();
}

void TSaveProg::reject() {
    Button2Click();
}

void TSaveProg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QScreen* s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TSaveProg::EnderEnter(VclEdit* field) {
    entryText_ = field->text();
}

void TSaveProg::EnderKeyPress(VclEdit* field, QChar& key) {
    // Escape belongs to "&Cancela", as in every dialog with a cancel button.
    if (key == u'\x1b') return;
    const QString text = field->text();
    if (text.size() == kWidth) entryText_ = text;
    if (key == u'\r') {
        // Completed here; the default button then acts on the full value.
        key = QChar();
        const auto v = valueOf(field, true);
        if (!v) return;  // said so; the field keeps its text to be mended
        field->setText(hex4(*v));
        field->setCursorPosition(kWidth);
        Button1Click();
        return;
    }
    if (key == u'\b') return;
    if (!isHexDigit(key)) {
        key = QChar();
        return;
    }
    if (field->hasSelectedText()) return;  // the digit replaces the selection
    // The caret never rests past the last digit; the digit takes the place
    // of the character after the caret.
    int caret = std::min(field->cursorPosition(), kWidth - 1);
    QString shortened = text;
    if (caret < shortened.size()) shortened.remove(caret, 1);
    caret = std::min<int>(caret, int(shortened.size()));
    field->setText(shortened);
    field->setCursorPosition(caret);
}

void TSaveProg::EnderExit(VclEdit* field) {
    if (field->text().isEmpty()) {
        field->setText(entryText_);
    } else if (const auto v = valueOf(field, true)) {
        field->setText(hex4(*v));
    }
    field->setCursorPosition(1);
}

}  // namespace ktx::transfer
