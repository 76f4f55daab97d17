// The platform of the running program: real Qt dialogs, the help window,
// the printer and detached processes.
#pragma once

#include <QPointer>
#include <QStringList>
#include <memory>

#include "platform/platform.h"

class QPrinter;
class QWidget;

namespace ktx::platform {

class HelpWindow;

// Starts a program of this computer with its arguments as a list (no shell)
// and watches it; nothing when it could not be started. What QtPlatform's
// startProcess does, for whoever needs a real program without the dialogs.
std::unique_ptr<RunningProcess> startLocalProcess(const ProcessRequest& request);

class QtPlatform : public Platform {
public:
    // `helpDirs` are the folders searched, in order, for a help file named
    // without directory.
    explicit QtPlatform(QStringList helpDirs = {});
    ~QtPlatform() override;

    // The window that dialogs are centred on and owned by.
    void setParentWindow(QWidget* w) { parent_ = w; }

    // A designer's filter ("Text|*.x|Text|*.y") as a Qt name-filter list.
    static QStringList qtNameFilters(const QString& designerFilter);
    // The full path of a help file, or empty when it is not found.
    QString locateHelpFile(const QString& helpFile) const;

    // ---- Platform (real Qt dialogs) ----
    int message(const MessageRequest& request) override;
    std::optional<QString> openFile(const FileRequest& request) override;
    std::optional<SaveChoice> saveFile(const FileRequest& request) override;
    std::optional<QFont> chooseFont(const QFont& initial) override;
    void showHelp(const QString& helpFile) override;
    std::unique_ptr<TextPrinter> beginPrint(const QFont& font,
                                            const QString& documentName) override;
    bool printerSetup() override;
    std::unique_ptr<RunningProcess> startProcess(const ProcessRequest& request) override;
    int execModal(QDialog& dialog) override;

private:
    QPrinter& printer();

    QStringList helpDirs_;
    QPointer<QWidget> parent_;
    QPointer<HelpWindow> help_;
    std::unique_ptr<QPrinter> printer_;
};

}  // namespace ktx::platform
