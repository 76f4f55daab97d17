// The file open in the editor changed or deleted by another program: the
// question when the editor looks (on the focus, on the file system's
// report), once per change; the save that asks before replacing another
// program's bytes; and the editor's own saves, which never ask.
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QFileInfo>

#include "editor/editor_texts.h"
#include "editor/source_text.h"
#include "tests/common/test_names.h"
#include "tests/editor/editor_fixture.h"

namespace ktx::editor::testing {
namespace {

namespace t = texts;
using Kind = TestPlatform::Kind;

// The buttons of the question about a changed file, and of the save over it.
enum ReloadAnswer { kRecarregar = 0, kManter = 1 };
enum OverwriteAnswer { kSubstituir = 0, kNaoSubstituir = 1 };

class DiskChanges : public EditorTest {
protected:
    // Another program writes `bytes` to `file`; its time moves on by
    // `seconds`, so the change shows whatever the clock's resolution.
    static void writeElsewhere(const QString& file, const QByteArray& bytes, int seconds = 2) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        touch(file, seconds);
    }
    // Moves the file's modification time on by `seconds`, bytes unchanged.
    static void touch(const QString& file, int seconds) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QDateTime when = QFileInfo(file).lastModified().addSecs(seconds);
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    // Runs the event loop until `done` holds; false when it never did (a
    // bound that only stops a hang).
    static bool waitFor(const std::function<bool()>& done) {
        QDeadlineTimer deadline(10000);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return done();
    }
    // The last message request.
    TestPlatform::Request lastMessage() const {
        for (auto it = platform.requests().rbegin(); it != platform.requests().rend(); ++it)
            if (it->kind == Kind::Message) return *it;
        ADD_FAILURE() << "no message";
        return {};
    }
    // A message with the file's path.
    static QString text(QStringView pattern, const QString& file) {
        return pattern.toString().arg(file);
    }
    // The editor's text as a save writes it.
    static QByteArray onDisk(const QString& editorText) { return toFileLines(editorText).toUtf8(); }
};

// ---- What the editor says about each change ----

enum class DiskAction { Rewrite, RewriteSameSize, Delete, TouchOnly, RewriteSameBytes };

struct ChangeCase {
    const char* name;
    bool modified;         // the editor's text has unsaved changes
    DiskAction action;     // what the other program does
    QStringView question;  // the message (empty: none)
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class ChangeQuestion : public DiskChanges, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeQuestion, IsAskedOncePerChange) {
    const ChangeCase& c = GetParam();
    const QByteArray original = " NOP\r\n END\r\n";
    const QString file = openFile(QStringLiteral("prog.asm"), original);
    if (c.modified) edp().mm->appendPlainText(QStringLiteral("; mine"));
    const QString before = edp().text();
    switch (c.action) {
        case DiskAction::Rewrite:
            writeElsewhere(file, " MOV A,#1\r\n END\r\n");
            break;
        case DiskAction::RewriteSameSize:
            writeElsewhere(file, " NOP\r\n EN \r\n");
            break;
        case DiskAction::Delete:
            ASSERT_TRUE(QFile::remove(file));
            break;
        case DiskAction::TouchOnly:
            touch(file, 5);
            break;
        case DiskAction::RewriteSameBytes:
            writeElsewhere(file, original);
            break;
    }

    edp().checkDisk();
    edp().checkDisk();  // the same change: no second question
    if (c.question.isEmpty()) {
        EXPECT_EQ(platform.count(Kind::Message), 0) << messages().join("\n").toStdString();
    } else {
        ASSERT_EQ(platform.count(Kind::Message), 1) << messages().join("\n").toStdString();
        const TestPlatform::Request m = lastMessage();
        EXPECT_EQ(m.text, text(c.question, edp().Source_File));
        EXPECT_EQ(m.caption, t::kArquivoAlterado.toString());
        if (c.action != DiskAction::Delete) {
            EXPECT_EQ(m.detail, (QStringList{t::kRecarregar.toString(), t::kManter.toString()}));
        }
    }
    // Unanswered (Esc): the editor's text stays as it was.
    EXPECT_EQ(edp().text(), before);
    EXPECT_EQ(edp().Source_File, QFileInfo(file).absoluteFilePath());
}

INSTANTIATE_TEST_SUITE_P(
    Disk, ChangeQuestion,
    ::testing::Values(
        ChangeCase{"UnmodifiedRewritten", false, DiskAction::Rewrite, t::kMsgAlteradoFora},
        ChangeCase{"UnmodifiedRewrittenSameSize", false, DiskAction::RewriteSameSize,
                   t::kMsgAlteradoFora},
        ChangeCase{"ModifiedRewritten", true, DiskAction::Rewrite, t::kMsgAlteradoForaModificado},
        ChangeCase{"UnmodifiedDeleted", false, DiskAction::Delete, t::kMsgApagadoFora},
        ChangeCase{"ModifiedDeleted", true, DiskAction::Delete, t::kMsgApagadoFora},
        ChangeCase{"TouchedOnly", false, DiskAction::TouchOnly, {}},
        ChangeCase{"ModifiedTouchedOnly", true, DiskAction::TouchOnly, {}},
        ChangeCase{"SameBytesWrittenAgain", false, DiskAction::RewriteSameBytes, {}}),
    ktx::testing::NameBy<ChangeCase>{[](const ChangeCase& c) { return std::string(c.name); }});

// ---- The answers ----

TEST_F(DiskChanges, RecarregarLoadsTheOtherProgramsText) {
    const QString file = openFile(QStringLiteral("prog.asm"), " NOP\r\n END\r\n");
    writeElsewhere(file, " MOV A,#1\r\n END\r\n");
    platform.answerMessage(kRecarregar);
    edp().checkDisk();
    EXPECT_EQ(edp().text(), QStringLiteral(" MOV A,#1\n END\n"));
    EXPECT_FALSE(edp().isModified());
    // Reloaded: the disk is the editor's again, nothing to ask or to save.
    edp().checkDisk();
    EXPECT_TRUE(edp().Salvar());
    EXPECT_EQ(platform.count(Kind::Message), 1);
    EXPECT_EQ(readFile(file), QByteArray(" MOV A,#1\r\n END\r\n"));
}

TEST_F(DiskChanges, RecarregarDiscardsModificationsOnlyWhenChosen) {
    const QString file = openFile(QStringLiteral("prog.asm"), " NOP\r\n END\r\n");
    edp().mm->appendPlainText(QStringLiteral("; mine"));
    writeElsewhere(file, " MOV A,#1\r\n END\r\n");
    platform.answerMessage(kRecarregar);
    edp().checkDisk();
    EXPECT_EQ(lastMessage().text, text(t::kMsgAlteradoForaModificado, edp().Source_File));
    EXPECT_EQ(edp().text(), QStringLiteral(" MOV A,#1\n END\n"));
    EXPECT_FALSE(edp().isModified());
}

TEST_F(DiskChanges, KeepingTheTextAsksAgainOnlyForANewChange) {
    const QString file = openFile(QStringLiteral("prog.asm"), " NOP\r\n END\r\n");
    writeElsewhere(file, " MOV A,#1\r\n END\r\n", 2);
    platform.answerMessage(kManter);
    edp().checkDisk();
    edp().checkDisk();
    EXPECT_EQ(platform.count(Kind::Message), 1);
    EXPECT_EQ(edp().text(), QStringLiteral(" NOP\n END\n"));
    // The other program writes again: a new change, a new question.
    writeElsewhere(file, " MOV A,#2\r\n END\r\n", 4);
    platform.answerMessage(kRecarregar);
    edp().checkDisk();
    EXPECT_EQ(platform.count(Kind::Message), 2);
    EXPECT_EQ(edp().text(), QStringLiteral(" MOV A,#2\n END\n"));
}

// ---- Saving over another program's change ----

TEST_F(DiskChanges, SalvarAsksBeforeReplacingAChangedFile) {
    const QString file = openFile(QStringLiteral("prog.asm"), " NOP\r\n END\r\n");
    edp().mm->appendPlainText(QStringLiteral("; mine"));
    const QByteArray theirs = " MOV A,#1\r\n END\r\n";
    writeElsewhere(file, theirs);

    // Not replaced: their file and my text both stay, and the save failed.
    platform.answerMessage(kNaoSubstituir);
    EXPECT_FALSE(edp().Salvar());
    ASSERT_EQ(platform.count(Kind::Message), 1);
    const TestPlatform::Request q = lastMessage();
    EXPECT_EQ(q.text, text(t::kMsgSubstituirAlterado, edp().Source_File));
    EXPECT_EQ(q.detail, (QStringList{t::kSubstituir.toString(), t::kCancelar.toString()}));
    EXPECT_EQ(readFile(file), theirs);
    EXPECT_TRUE(edp().isModified());
    // The change was asked about: the focus does not ask again.
    edp().checkDisk();
    EXPECT_EQ(platform.count(Kind::Message), 1);

    // Replaced: my text on disk, and the next save asks nothing.
    platform.answerMessage(kSubstituir);
    EXPECT_TRUE(edp().Salvar());
    EXPECT_EQ(readFile(file), onDisk(edp().text()));
    EXPECT_TRUE(readFile(file).endsWith("; mine"));
    EXPECT_FALSE(edp().isModified());
    edp().mm->appendPlainText(QStringLiteral("; more"));
    EXPECT_TRUE(edp().Salvar());
    EXPECT_EQ(platform.count(Kind::Message), 2);
    EXPECT_EQ(readFile(file), onDisk(edp().text()));
    EXPECT_TRUE(readFile(file).endsWith("; more"));
}

TEST_F(DiskChanges, AKeptUnmodifiedTextIsWrittenBackOnlyAfterTheQuestion) {
    const QString file = openFile(QStringLiteral("prog.asm"), " NOP\r\n END\r\n");
    writeElsewhere(file, " MOV A,#1\r\n END\r\n");
    platform.answerMessage(kManter);
    edp().checkDisk();
    platform.answerMessage(kSubstituir);
    EXPECT_TRUE(edp().Salvar());
    EXPECT_EQ(readFile(file), QByteArray(" NOP\r\n END\r\n"));
    EXPECT_EQ(platform.count(Kind::Message), 2);
}

TEST_F(DiskChanges, TheCloseBoxKeepsTheEditorWhenTheReplaceIsRefused) {
    const QString file = openFile(QStringLiteral("prog.asm"), " NOP\r\n END\r\n");
    edp().mm->appendPlainText(QStringLiteral("; mine"));
    const QByteArray theirs = " MOV A,#1\r\n END\r\n";
    writeElsewhere(file, theirs);
    platform.answerMessage(kSim);  // "Deseja salvar o arquivo atual?"
    platform.answerMessage(kNaoSubstituir);
    closeBox();
    flush();
    ASSERT_TRUE(editorOpen());
    EXPECT_EQ(messages(), (QStringList{t::kDesejaSalvar.toString(),
                                       text(t::kMsgSubstituirAlterado, edp().Source_File)}));
    EXPECT_EQ(readFile(file), theirs);
    EXPECT_TRUE(edp().text().endsWith(QStringLiteral("; mine")));
}

TEST_F(DiskChanges, ADeletedFileIsSavedAgainEvenUnmodified) {
    const QString file = openFile(QStringLiteral("prog.asm"), " NOP\r\n END\r\n");
    ASSERT_TRUE(QFile::remove(file));
    edp().checkDisk();
    EXPECT_EQ(messages(), QStringList{text(t::kMsgApagadoFora, edp().Source_File)});
    EXPECT_FALSE(edp().isModified());
    EXPECT_TRUE(edp().Salvar());
    EXPECT_EQ(readFile(file), QByteArray(" NOP\r\n END\r\n"));
    EXPECT_EQ(platform.count(Kind::Message), 1);  // written back without a question
    // Back on disk: an unchanged text needs no save, and nothing is asked.
    edp().checkDisk();
    const QDateTime written = QFileInfo(file).lastModified();
    touch(file, -60);  // so that a second write would show
    const QDateTime older = QFileInfo(file).lastModified();
    EXPECT_LT(older, written);
    edp().checkDisk();
    EXPECT_TRUE(edp().Salvar());
    EXPECT_EQ(QFileInfo(file).lastModified(), older);
    EXPECT_EQ(platform.count(Kind::Message), 1);
}

// ---- When the editor looks ----

TEST_F(DiskChanges, TheEditorsOwnSavesAreNeverReported) {
    const QString file = openFile(QStringLiteral("prog.asm"), " NOP\r\n END\r\n");
    for (int i = 0; i < 3; ++i) {
        edp().mm->appendPlainText(QStringLiteral("; %1").arg(i));
        ASSERT_TRUE(edp().Salvar());
    }
    // The file system's reports of those writes come and settle.
    QDeadlineTimer settle(TEdP::kDiskSettleMs * 3);
    while (!settle.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    edp().checkDisk();
    EXPECT_EQ(platform.count(Kind::Message), 0) << messages().join("\n").toStdString();
    EXPECT_TRUE(readFile(file).endsWith("; 2"));
}

TEST_F(DiskChanges, TheFileSystemsReportBringsTheQuestion) {
    const QString file = openFile(QStringLiteral("prog.asm"), " NOP\r\n END\r\n");
    platform.answerMessage(kRecarregar);
    writeElsewhere(file, " MOV A,#1\r\n END\r\n");
    ASSERT_TRUE(waitFor([&] { return platform.count(Kind::Message) > 0; }))
        << "no question after the file changed";
    EXPECT_EQ(edp().text(), QStringLiteral(" MOV A,#1\n END\n"));
    // A file replaced by renaming another over it, as editors save, is
    // still watched afterwards.
    const QString other = path(QStringLiteral("other.tmp"));
    writeElsewhere(other, " MOV A,#2\r\n END\r\n", 6);
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(other, file));
    platform.answerMessage(kRecarregar);
    ASSERT_TRUE(waitFor([&] { return edp().text() == QStringLiteral(" MOV A,#2\n END\n"); }))
        << messages().join("\n").toStdString();
    writeElsewhere(file, " MOV A,#3\r\n END\r\n", 8);
    platform.answerMessage(kRecarregar);
    ASSERT_TRUE(waitFor([&] { return edp().text() == QStringLiteral(" MOV A,#3\n END\n"); }))
        << messages().join("\n").toStdString();
}

TEST_F(DiskChanges, RegainingTheFocusBringsTheQuestion) {
    const QString file = openFile(QStringLiteral("prog.asm"), " NOP\r\n END\r\n");
    writeElsewhere(file, " MOV A,#1\r\n END\r\n");
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&edp(), &activate);
    ASSERT_TRUE(waitFor([&] { return platform.count(Kind::Message) > 0; }));
    EXPECT_EQ(lastMessage().text, text(t::kMsgAlteradoFora, edp().Source_File));
}

TEST_F(DiskChanges, NoQuestionOverAnotherDialog) {
    const QString file = openFile(QStringLiteral("prog.asm"), " NOP\r\n END\r\n");
    writeElsewhere(file, " MOV A,#1\r\n END\r\n");
    {
        QDialog other(window.get());
        other.setModal(true);
        other.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &other);
        edp().checkDisk();
        EXPECT_EQ(platform.count(Kind::Message), 0);
    }
    // The dialog closed: the focus comes back and the question with it.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&edp(), &activate);
    ASSERT_TRUE(waitFor([&] { return platform.count(Kind::Message) > 0; }));
    EXPECT_EQ(lastMessage().text, text(t::kMsgAlteradoFora, edp().Source_File));
}

TEST_F(DiskChanges, AnEditorWithoutAFileNeverAsks) {
    openNewEditor();
    type(QStringLiteral(" NOP\n"));
    edp().checkDisk();
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&edp(), &activate);
    QCoreApplication::processEvents();
    EXPECT_EQ(platform.count(Kind::Message), 0);
}

}  // namespace
}  // namespace ktx::editor::testing
