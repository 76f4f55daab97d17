#include "kit/window/board_chooser.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>

#include "board/board_file.h"
#include "platform/platform.h"

namespace ktx::kit {

namespace {

// Item data: what the item chooses (a preset's name, a file's path, or
// empty for "Abrir arquivo de placa..."), and whether it is a file.
constexpr int kChoiceRole = Qt::UserRole;
constexpr int kFileRole = Qt::UserRole + 1;

QString presetName(const board::BoardPreset& preset) {
    return QString::fromUtf8(preset.name.data(), qsizetype(preset.name.size()));
}

QString defaultChoice() {
    return presetName(board::boardPresets().front());
}

}  // namespace

BoardChooser::BoardChooser(platform::Platform& platform, QSettings* settings, QWidget* parent)
    : QWidget(parent), platform_(platform), settings_(settings) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Placa:"), this);
    combo_ = new QComboBox(this);
    combo_->setFocusPolicy(Qt::NoFocus);
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo_->setMinimumContentsLength(36);
    for (const board::BoardPreset& preset : board::boardPresets()) {
        const QString name = presetName(preset);
        combo_->addItem(
            QString::fromUtf8(preset.description.data(), qsizetype(preset.description.size())),
            name);
        combo_->setItemData(combo_->count() - 1, name, Qt::ToolTipRole);
    }
    combo_->addItem(QString::fromUtf8(kOpenFileItem), QString());
    layout->addWidget(label);
    layout->addWidget(combo_, 1);
    choice_ = defaultChoice();
    connect(combo_, &QComboBox::activated, this, &BoardChooser::picked);
}

board::BoardLayout BoardChooser::restore() {
    QString remembered = defaultChoice();
    if (settings_)
        remembered = settings_->value(QString::fromLatin1(kSettingsKey), remembered).toString();
    bool ok = true;
    board::BoardLayout layout = load(remembered, ok);
    // A faulty file stays remembered (the teacher may mend it); the list
    // shows the default board, which is the one in use.
    select(ok ? remembered : defaultChoice());
    return layout;
}

board::BoardLayout BoardChooser::load(const QString& choice, bool& ok) {
    ok = true;
    if (const board::BoardPreset* preset = board::findBoardPreset(choice.toStdString())) {
        board::BoardFileResult result = board::parseBoardText(preset->text, preset->name);
        if (result.board) return *result.board;
    }
    const bool isFile = choice.contains(QLatin1Char('/')) || choice.contains(QLatin1Char('\\')) ||
                        QFileInfo(choice).isFile();
    QString error;
    if (isFile) {
        board::BoardFileResult result = board::loadBoardFile(choice.toStdString());
        if (result.board) return *result.board;
        error = QString::fromStdString(result.error);
    } else {
        error = QStringLiteral("placa desconhecida \"%1\"").arg(choice);
    }
    ok = false;
    reportFault(error);
    return board::defaultBoard();
}

void BoardChooser::reportFault(const QString& error) {
    platform::MessageRequest request;
    request.text = error + QStringLiteral("\n\nO kit virtual usa a placa padrão.");
    request.caption = QStringLiteral("KTX-5170 Virtual");
    request.icon = platform::MessageIcon::Warning;
    platform_.message(request);
}

void BoardChooser::select(const QString& choice) {
    choice_ = choice;
    int index = combo_->findData(choice, kChoiceRole);
    if (index < 0) {
        // A file: one item for the file in use, just above the last item.
        for (int i = 0; i < combo_->count(); ++i)
            if (combo_->itemData(i, kFileRole).toBool()) combo_->removeItem(i--);
        index = combo_->count() - 1;
        combo_->insertItem(index, QStringLiteral("Arquivo: %1").arg(QFileInfo(choice).fileName()),
                           choice);
        combo_->setItemData(index, true, kFileRole);
        combo_->setItemData(index, choice, Qt::ToolTipRole);
    }
    combo_->setCurrentIndex(index);
}

void BoardChooser::remember(const QString& choice) {
    if (!settings_) return;
    settings_->setValue(QString::fromLatin1(kSettingsKey), choice);
    settings_->sync();
}

void BoardChooser::picked(int index) {
    QString choice = combo_->itemData(index, kChoiceRole).toString();
    if (choice.isEmpty()) {
        platform::FileRequest request;
        request.caption = QStringLiteral("Abrir arquivo de placa");
        request.filter =
            QStringLiteral("Arquivos de placa (*.txt)|*.txt|Todos os arquivos (*.*)|*.*");
        if (QFileInfo(choice_).isFile()) request.directory = QFileInfo(choice_).absolutePath();
        const std::optional<QString> file = platform_.openFile(request);
        if (!file) {
            select(choice_);  // cancelled: the board in use stays
            return;
        }
        choice = *file;
    }
    bool ok = true;
    const board::BoardLayout layout = load(choice, ok);
    const QString inUse = ok ? choice : defaultChoice();
    select(inUse);
    remember(inUse);
    emit boardChosen(layout);
}

}  // namespace ktx::kit
