// Files from outside the editor's dialog: a source named on the program's
// command line (the desktop's "open with"), and the folder where the open
// dialog starts.
#include <QFileInfo>

#include "tests/editor/editor_fixture.h"

namespace ktx::editor::testing {
namespace {

using Kind = TestPlatform::Kind;

class OpenFromOutside : public EditorTest {
protected:
    const std::vector<TestPlatform::Request> openRequests() const {
        std::vector<TestPlatform::Request> out;
        for (const auto& r : platform.requests())
            if (r.kind == Kind::OpenFile) out.push_back(r);
        return out;
    }
};

// The named file opens as "&Abrir..." opens a chosen one, with no dialog.
TEST_F(OpenFromOutside, ANamedFileOpensInTheEditor) {
    const QString file =
        writeFile(QStringLiteral("Meus Programas/pisca 1.a51"), "\tORG 0\r\n\tSJMP $\r\n\tEND\r\n");
    commands().openEditorFile(file);
    ASSERT_TRUE(editorOpen());
    EXPECT_EQ(platform.count(Kind::OpenFile), 0);
    EXPECT_EQ(edp().text(), QStringLiteral("\tORG 0\n\tSJMP $\n\tEND\n"));
    EXPECT_EQ(edp().Source_File, QFileInfo(file).absoluteFilePath());
    EXPECT_EQ(edp().windowTitle(), QStringLiteral("Editor de Programas - ") + file);
    EXPECT_FALSE(edp().isModified());
    EXPECT_EQ(window->menus().layout(), app::Menus::Layout::EdPrg);
}

// A name that cannot be read says so and leaves the main window as it was.
TEST_F(OpenFromOutside, AMissingFileIsReportedAndLeavesNoEditor) {
    const QString missing = path(QStringLiteral("nao existe.asm"));
    commands().openEditorFile(missing);
    flush();
    EXPECT_FALSE(editorOpen());
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains(missing)) << messages()[0].toStdString();
    EXPECT_EQ(window->menus().layout(), app::Menus::Layout::Main);
    EXPECT_EQ(window->caption(), c::kTelaDesconectado.toString());
}

// With an editor open and its text modified, the save prompt comes first;
// "Cancelar" keeps the text and its file.
TEST_F(OpenFromOutside, AModifiedTextIsNotDroppedForANamedFile) {
    const QString other = writeFile(QStringLiteral("outro.asm"), "\tEND\r\n");
    openNewEditor();
    type(QStringLiteral("\tNOP"));
    platform.answerMessage(kCancelar);
    commands().openEditorFile(other);
    ASSERT_TRUE(editorOpen());
    EXPECT_EQ(edp().text(), QStringLiteral("\tNOP"));
    EXPECT_TRUE(edp().Source_File.isEmpty());
}

// The open dialog starts in the examples' folder while the editor has no
// file, and in the file's folder afterwards.
TEST_F(OpenFromOutside, TheOpenDialogStartsInTheExamplesFolder) {
    const QString examples = path(QStringLiteral("exemplos"));
    const QString mine = writeFile(QStringLiteral("aluno/prog.asm"), "\tEND\r\n");
    commands().setExamplesFolder(examples);
    platform.answerOpenFile(mine);
    choose(c::kAbrir);  // the main window's
    ASSERT_TRUE(editorOpen());
    platform.answerMessage(0);  // "Voce deseja fechar o arquivo atualmente aberto?": yes
    choose(c::kAbrir);          // the editor's, cancelled
    const auto opens = openRequests();
    ASSERT_EQ(opens.size(), 2u);
    ASSERT_EQ(opens[0].detail.size(), 2);
    EXPECT_EQ(opens[0].detail[1], examples);
    EXPECT_EQ(opens[1].detail[1], QFileInfo(mine).absolutePath());
}

// Without an examples folder the dialog starts in the current folder.
TEST_F(OpenFromOutside, WithoutExamplesTheDialogStartsInTheCurrentFolder) {
    choose(c::kAbrir);
    const auto opens = openRequests();
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].detail.value(1), QString());
}

}  // namespace
}  // namespace ktx::editor::testing
