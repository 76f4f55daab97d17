// "Sal&var..." and the files it writes: links, read-only files, kept modes,
// full disks (real and injected) with the system's reason in the message,
// and the question before a file that only the added extension names is
// replaced.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include "fileio/safe_file.h"
#include "tests/common/small_disk.h"
#include "tests/common/test_names.h"
#include "tests/transfer/transfer_script.h"
#include "tests/transfer/transfer_window.h"

namespace ktx::testing {
namespace {

namespace ts = transfer_script;
using Kind = platform::TestPlatform::Kind;
using fileio::faults::Step;

const std::string kE4At0030 = ":01003000E4EB\r\n:00000001FF";

void hexRead0030(link::ScriptedPeer& p) {
    ts::readRange(p, 0x0030, 0x0030, {0xE4});
}

QString reason(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

QString cannotWrite(const QString& path, int code) {
    return QString::fromUtf8("Não foi possível gravar o arquivo \"%1\":\n%2")
        .arg(path, reason(code));
}

unsigned modeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 07777;
}

class SaveFiles : public TransferWindowTest {
protected:
    // "Sal&var..." of the byte at 0030h into `chosen` (HEX filter).
    void saveE4As(const QString& chosen) {
        platform().answerModal(rangeAnswer("0030", "0030"));
        platform().answerSaveFile(platform::SaveChoice{chosen, 1});
        clickSave();
    }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::System); }
};

// Every way a save can fail: the message says why in the system's words, the
// old file keeps its bytes and mode, nothing is left beside it, and a place
// found unwritable before the transfer costs the kit nothing.
struct FailCase {
    std::string name;
    int code;
    Step step;          // the step made to fail (Create also for a read-only file)
    bool readOnly;      // the old file is read-only instead
    bool beforeTheKit;  // found out before anything is sent
};

class SaveFailsAndSaysWhy : public SaveFiles, public ::testing::WithParamInterface<FailCase> {};

TEST_P(SaveFailsAndSaysWhy, KeepingTheOldFile) {
    const FailCase& c = GetParam();
    const QString path = writeFile("p.hex", "old contents");
    QFile::setPermissions(path, c.readOnly ? QFile::ReadOwner | QFile::ReadGroup
                                           : QFile::ReadOwner | QFile::WriteOwner);
    const unsigned mode = modeOf(path);
    if (!c.beforeTheKit) hexRead0030(peer());
    std::optional<fileio::faults::ScopedInjector> inject;
    if (!c.readOnly) inject.emplace([&c](Step step) { return step == c.step ? c.code : 0; });
    saveE4As(path);  // and the second dialog is cancelled
    inject.reset();
    expectScriptPlayed();
    if (c.beforeTheKit) {
        EXPECT_TRUE(peer().hostBytes().empty());
    }
    const QStringList messages = platform().messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(cannotWrite(path, c.code))) << messages[0].toStdString();
    EXPECT_EQ(messages[0].contains(QString::fromUtf8("não se perdeu")), !c.beforeTheKit);
    EXPECT_EQ(readFile(path), "old contents");
    EXPECT_EQ(modeOf(path), mode);
    EXPECT_EQ(files(), QStringList{"p.hex"});
    EXPECT_EQ(platform().count(Kind::SaveFile), c.beforeTheKit ? 1 : 2);
    EXPECT_FALSE(window().state().Kit_Busy);
}

const FailCase kFailCases[] = {
    {"ReadOnlyFile", EACCES, Step::Create, true, true},
    {"FolderDenied", EACCES, Step::Create, false, true},
    {"DiskFullWhileWriting", ENOSPC, Step::Write, false, false},
    {"QuotaWhileWriting", EDQUOT, Step::Write, false, false},
    {"IoErrorAtSync", EIO, Step::Sync, false, false},
    {"ReadOnlyFileSystemAtRename", EROFS, Step::Rename, false, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, SaveFailsAndSaysWhy, ::testing::ValuesIn(kFailCases),
                         NameBy<FailCase>{[](const FailCase& c) { return c.name; }});

// A real full disk: 2 KB of the kit's program do not fit beside the old file
// on an 8 KB tmpfs; the program is not lost, another place takes it.
TEST_F(SaveFiles, AFullDiskSaysSoAndTheProgramGoesElsewhere) {
    SmallDisk disk(8 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const QString full = QString::fromStdString(disk.path()) + "/p.hex";
    {
        QFile old(full);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    std::vector<uint8_t> bytes(0x800);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 5 + 1);
    ts::readRange(peer(), 0x0000, 0x07FF, bytes);
    platform().answerModal(rangeAnswer("0000", "07FF"));
    platform().answerSaveFile(platform::SaveChoice{full, 1});
    platform().answerSaveFile(platform::SaveChoice{dir.filePath("q"), 1});
    clickSave();
    expectScriptPlayed();
    ASSERT_EQ(platform().messages().size(), 1);
    EXPECT_TRUE(platform().messages()[0].startsWith(cannotWrite(full, ENOSPC)))
        << platform().messages()[0].toStdString();
    EXPECT_EQ(readFile(full), "old contents");
    EXPECT_EQ(QDir(QString::fromStdString(disk.path())).entryList(QDir::Files),
              QStringList{"p.hex"});
    const std::string written = readFile(dir.filePath("q.HEX"));
    EXPECT_EQ(written.substr(0, 13), ":200000000106");
    EXPECT_EQ(written.size(), 64u * 77 + 11);  // 64 records of 32 bytes, then the end
    EXPECT_EQ(status(), QString::fromUtf8("Salvo! %1").arg(dir.filePath("q.HEX")));
}

// A link as the file: the file it names is replaced and the link stays; the
// old file's mode stays with the new one.
TEST_F(SaveFiles, ALinkIsWrittenThroughAndTheModeKept) {
    QDir(dir.path()).mkdir("real");
    const QString real = writeFile("real/p.hex", "old contents");
    QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const QString link = dir.filePath("p.hex");
    ASSERT_TRUE(QFile::link("real/p.hex", link));
    hexRead0030(peer());
    saveE4As(link);
    expectScriptPlayed();
    EXPECT_TRUE(platform().messages().isEmpty()) << platform().messages().join("|").toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(real), kE4At0030);
    EXPECT_EQ(modeOf(real), 0640u);
    EXPECT_EQ(QDir(dir.filePath("real")).entryList(QDir::Files), QStringList{"p.hex"});
    EXPECT_EQ(status(), QString::fromUtf8("Salvo! %1").arg(link));
}

// A link planted at the first temporary name of both the check before the
// transfer and the write after it: neither follows it.
TEST_F(SaveFiles, ALinkAtTheTemporaryNameIsNeverFollowed) {
    const QString victim = writeFile("victim", "victim's own");
    const QString path = dir.filePath("p.hex");
    ASSERT_TRUE(QFile::link(victim, path + ".planted.tmp"));
    int calls = 0;
    fileio::faults::ScopedNamer namer([&calls] {
        return ++calls % 2 == 1 ? std::string("planted") : "fresh" + std::to_string(calls);
    });
    hexRead0030(peer());
    saveE4As(path);
    expectScriptPlayed();
    EXPECT_EQ(calls, 4) << "the check and the write each met the link once";
    EXPECT_TRUE(platform().messages().isEmpty()) << platform().messages().join("|").toStdString();
    EXPECT_EQ(readFile(path), kE4At0030);
    EXPECT_EQ(readFile(victim), "victim's own");
    EXPECT_TRUE(QFileInfo(path + ".planted.tmp").isSymLink());
    EXPECT_EQ(files(), (QStringList{"p.hex", "p.hex.planted.tmp", "victim"}));
}

// ---- The question before replacing ----

// The dialog asked about the name typed; a file that only the added
// extension names is asked about before the kit is read.
struct ReplaceCase {
    std::string name;
    QString typed;     // the name typed in the dialog
    int filterIndex;   // the filter chosen
    QString existing;  // the file already there
    bool asked;        // the question comes
    int answer;        // 0 Sim, 1 Não
};

class AppendedExtension : public SaveFiles, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(AppendedExtension, IsAskedAboutBeforeItIsReplaced) {
    const ReplaceCase& c = GetParam();
    const QString existing = writeFile(c.existing, "precious");
    const bool source = c.filterIndex == 2;
    const bool writes = !c.asked || c.answer == 0;
    if (writes) {
        if (source) {
            peer().expect(0x07).reply('y');
            script::progWindow(peer(), 0x0100);
            script::close(peer());
        } else {
            ts::readRange(peer(), 0x0100, 0x0100, {0x00});
        }
    }
    platform().answerModal(rangeAnswer("0100", source ? "0102" : "0100"));
    platform().answerSaveFile(platform::SaveChoice{dir.filePath(c.typed), c.filterIndex});
    platform().answerMessage(c.answer);
    clickSave();
    expectScriptPlayed();
    if (c.asked) {
        const auto& asked = platform().requests().at(2);
        EXPECT_EQ(asked.kind, Kind::Message);
        EXPECT_EQ(
            asked.text,
            QString::fromUtf8("O arquivo \"%1\" já existe.\nDeseja substituí-lo?").arg(existing));
        EXPECT_EQ(asked.caption, QStringLiteral("Salvar Arquivo"));
        EXPECT_EQ(asked.detail, (QStringList{"Sim", QString::fromUtf8("Não")}));
    } else {
        EXPECT_EQ(platform().count(Kind::Message), 0);
    }
    EXPECT_EQ(readFile(existing) == "precious", !writes);
    if (!writes) {
        EXPECT_TRUE(peer().hostBytes().empty()) << "the kit is not asked";
    }
    EXPECT_EQ(files().size(), 1);
}

const ReplaceCase kReplaceCases[] = {
    {"HexAddedYes", "prog", 1, "prog.HEX", true, 0},
    {"HexAddedNo", "prog", 1, "prog.HEX", true, 1},
    {"AsmAddedYes", "prog", 2, "prog.ASM", true, 0},
    {"AsmAddedNo", "prog", 2, "prog.ASM", true, 1},
    {"TypedNameWasAskedByTheDialog", "prog.HEX", 1, "prog.HEX", false, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, AppendedExtension, ::testing::ValuesIn(kReplaceCases),
                         NameBy<ReplaceCase>{[](const ReplaceCase& c) { return c.name; }});

// After a failed write the program is offered another name; one whose added
// extension names an existing file is asked about too, and "Não" offers the
// dialog again.
TEST_F(SaveFiles, AnotherNameAfterAFailureIsAskedAboutToo) {
    const QString other = writeFile("q.HEX", "precious");
    hexRead0030(peer());
    int writes = 0;
    fileio::faults::ScopedInjector inject(
        [&writes](Step step) { return step == Step::Write && ++writes == 1 ? ENOSPC : 0; });
    platform().answerModal(rangeAnswer("0030", "0030"));
    platform().answerSaveFile(platform::SaveChoice{dir.filePath("p.hex"), 1});
    platform().answerSaveFile(platform::SaveChoice{dir.filePath("q"), 1});
    platform().answerMessage(1);  // Não: q.HEX stays
    platform().answerSaveFile(platform::SaveChoice{dir.filePath("r"), 1});
    clickSave();
    expectScriptPlayed();
    const QStringList messages = platform().messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith(cannotWrite(dir.filePath("p.hex"), ENOSPC)));
    EXPECT_TRUE(messages[1].contains(dir.filePath("q.HEX")));
    EXPECT_EQ(platform().count(Kind::SaveFile), 3);
    EXPECT_EQ(readFile(other), "precious");
    EXPECT_EQ(readFile(dir.filePath("r.HEX")), kE4At0030);
    EXPECT_EQ(files(), (QStringList{"q.HEX", "r.HEX"}));
}

}  // namespace
}  // namespace ktx::testing
