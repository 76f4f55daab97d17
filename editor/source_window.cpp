#include "editor/source_window.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>

#include "editor/source_edit.h"

namespace ktx::editor {

SourceWindow::SourceWindow(platform::Platform& platform, QString examplesFolder, QWidget* parent)
    : QMainWindow(parent, Qt::Window),
      platform_(platform),
      examplesFolder_(std::move(examplesFolder)),
      area_(new QMdiArea(this)),
      edp_(new TEdP(*this)) {
    setObjectName(QStringLiteral("Fonte"));
    setAttribute(Qt::WA_DeleteOnClose, false);  // the owner destroys it
    area_->setObjectName(QStringLiteral("FonteArea"));
    setCentralWidget(area_);
    // One editor filling the window: no frame of its own to drag or close.
    edp_->setWindowFlags(Qt::FramelessWindowHint);
    area_->addSubWindow(edp_);
    edp_->showMaximized();

    for (size_t i = 0; i < panels_.size(); ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QStringLiteral("FontePanel%1").arg(i));
        panels_[i]->setMinimumWidth(i == 0 ? 160 : 70);
        statusBar()->addWidget(panels_[i], i == 0 ? 1 : 0);
    }
    connect(edp_, &QWidget::windowTitleChanged, this, [this] { updateCaption(); });
    updateCaption();
    resize(560, 480);
}

SourceWindow::~SourceWindow() = default;

SourceEdit& SourceWindow::text() {
    return *edp_->mm;
}

void SourceWindow::setNote(const QString& note) {
    panels_[0]->setText(note);
    panels_[0]->setToolTip(note);
}

QString SourceWindow::note() const {
    return panels_[0]->text();
}

QString SourceWindow::statusText(int panel) const {
    return panel >= 0 && panel < int(panels_.size()) ? panels_[size_t(panel)]->text() : QString();
}

void SourceWindow::setStatusText(int panel, const QString& text) {
    if (panel < 0 || panel >= int(panels_.size())) return;
    panels_[size_t(panel)]->setText(text);
    panels_[size_t(panel)]->repaint();
}

void SourceWindow::editorClosed(TEdP&) {
    // The editor has no frame of its own to close; nothing reaches here but
    // the window's own close.
}

void SourceWindow::updateCaption() {
    const QString file = edp_->Source_File.isEmpty() ? QStringLiteral("Novo.asm")
                                                     : QFileInfo(edp_->Source_File).fileName();
    setWindowTitle(QString::fromUtf8(kCaption) + file);
}

void SourceWindow::closeEvent(QCloseEvent* e) {
    if (!edp_->querySave()) {
        e->ignore();
        return;
    }
    e->accept();
    emit closed();
}

}  // namespace ktx::editor
