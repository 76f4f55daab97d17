#include "platform/help_window.h"

#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScreen>
#include <QTextBrowser>

#include "controls/vcl_style.h"

namespace ktx::platform {

HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), list_(new QListWidget(this)), text_(new QTextBrowser(this)) {
    setWindowTitle(QStringLiteral("Tópicos de Ajuda - KTX-5170"));
    setFont(controls::vclFont("MS Sans Serif", -11));
    resize(640, 420);
    auto* layout = new QHBoxLayout(this);
    list_->setMaximumWidth(250);
    layout->addWidget(list_);
    layout->addWidget(text_, 1);
    connect(list_, &QListWidget::currentRowChanged, this, &HelpWindow::showTopic);
}

bool HelpWindow::load(const QString& path, const QString& displayName) {
    topics_.clear();
    list_->clear();
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        text_->setPlainText(
            QStringLiteral("Não foi possível abrir o arquivo de ajuda \"%1\".").arg(displayName));
        return false;
    }
    topics_ = parseHelpFile(QString::fromUtf8(f.readAll()));
    for (const HelpTopic& t : topics_) list_->addItem(t.title);
    if (topics_.empty()) {
        text_->setPlainText(
            QStringLiteral("O arquivo de ajuda \"%1\" não contém tópicos.").arg(displayName));
        return true;
    }
    list_->setCurrentRow(0);
    return true;
}

QString HelpWindow::shownText() const {
    return text_->toPlainText();
}

void HelpWindow::showTopic(int index) {
    if (index < 0 || index >= int(topics_.size())) return;
    text_->setHtml(helpTopicHtml(topics_[size_t(index)]));
}

void HelpWindow::showCentredOn(const QWidget* over) {
    if (!placed_) {
        QScreen* screen =
            over && over->screen() ? over->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
}

}  // namespace ktx::platform
