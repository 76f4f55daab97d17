// The one writer: links at the temporary name and as the destination,
// read-only destinations, kept permission bits, a full disk (real and
// injected), and a failure that leaves nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "fileio/safe_file.h"
#include "tests/common/small_disk.h"
#include "tests/common/test_names.h"

namespace ktx::fileio {
namespace {

namespace fs = std::filesystem;
using ktx::testing::NameBy;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

unsigned modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The names in `folder`.
std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
}

class SafeFileTest : public ::testing::Test {
protected:
    SafeFileTest() {
        char folder[] = "/tmp/ktx_safe_file_XXXXXX";
        dir = ::mkdtemp(folder);
    }
    ~SafeFileTest() override { fs::remove_all(dir); }

    fs::path dir;
};

TEST_F(SafeFileTest, ANewFileGetsTheBytesAndTheUsualModeAndNothingElseStays) {
    const mode_t old = ::umask(022);
    const WriteError e = writeFile((dir / "p.hex").string(), std::string("a\0b\r\n", 5));
    ::umask(old);
    ASSERT_FALSE(e) << e.reason;
    EXPECT_EQ(slurp(dir / "p.hex"), std::string("a\0b\r\n", 5));
    EXPECT_EQ(modeOf(dir / "p.hex"), 0644u);
    EXPECT_EQ(names(dir), std::set<std::string>{"p.hex"});
}

// A link planted at the first temporary name: the writer neither follows it
// nor removes it, takes another name, and the link's target stays as it was
// (or, for a link to nothing, does not come into being).
struct PlantedLink {
    std::string name;
    bool targetExists;
};

class TemporaryNameTaken : public SafeFileTest,
                           public ::testing::WithParamInterface<PlantedLink> {};

TEST_P(TemporaryNameTaken, ThePlantedLinkIsNeverFollowed) {
    const fs::path dest = dir / "p.hex", victim = dir / "victim";
    if (GetParam().targetExists) put(victim, "victim's own");
    fs::create_symlink(victim, dir / "p.hex.planted.tmp");
    int calls = 0;
    faults::ScopedNamer namer([&calls] { return ++calls == 1 ? "planted" : "fresh"; });
    for (bool streamed : {false, true}) {
        SafeFile file(dest.string());
        ASSERT_FALSE(file.error()) << file.error().reason;
        EXPECT_EQ(file.temporaryPath(), (dir / "p.hex.fresh.tmp").string());
        if (streamed) {
            std::fputs("streamed", file.stream());
        } else {
            file.write("written");
        }
        ASSERT_FALSE(file.commit());
        EXPECT_EQ(slurp(dest), streamed ? "streamed" : "written");
        calls = 0;
    }
    EXPECT_TRUE(fs::is_symlink(dir / "p.hex.planted.tmp"));
    if (GetParam().targetExists) {
        EXPECT_EQ(slurp(victim), "victim's own");
        EXPECT_EQ(names(dir), (std::set<std::string>{"p.hex", "p.hex.planted.tmp", "victim"}));
    } else {
        EXPECT_FALSE(fs::exists(victim));
        EXPECT_EQ(names(dir), (std::set<std::string>{"p.hex", "p.hex.planted.tmp"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TemporaryNameTaken,
                         ::testing::Values(PlantedLink{"LinkToAFile", true},
                                           PlantedLink{"LinkToNothing", false}),
                         NameBy<PlantedLink>{[](const PlantedLink& c) { return c.name; }});

TEST_F(SafeFileTest, AReadOnlyDestinationIsRefusedAndKept) {
    const fs::path dest = dir / "p.hex";
    put(dest, "old");
    ::chmod(dest.c_str(), 0444);
    for (WriteOptions options : {WriteOptions{}, WriteOptions{false, true}}) {
        const WriteError e = writeFile(dest.string(), "new", options);
        EXPECT_TRUE(e.readOnly);
        EXPECT_EQ(e.code, EACCES);
        EXPECT_EQ(e.reason, systemReason(EACCES));
        EXPECT_EQ(checkWritable(dest.string()).code, EACCES);
    }
    EXPECT_EQ(slurp(dest), "old");
    EXPECT_EQ(modeOf(dest), 0444u);
    EXPECT_EQ(names(dir), std::set<std::string>{"p.hex"});
}

// A link as the destination, relative or absolute, or a chain of two: the
// file it names gets the bytes and the links stay links.
TEST_F(SafeFileTest, ALinkIsWrittenThroughAndStaysALink) {
    fs::create_directory(dir / "real");
    put(dir / "real" / "p.hex", "old");
    ::chmod((dir / "real" / "p.hex").c_str(), 0600);
    fs::create_symlink("real/p.hex", dir / "rel.hex");
    fs::create_symlink(dir / "rel.hex", dir / "abs.hex");
    for (WriteOptions options : {WriteOptions{}, WriteOptions{false, true}}) {
        for (const char* link : {"rel.hex", "abs.hex"}) {
            SafeFile file((dir / link).string(), options);
            EXPECT_EQ(file.target(), (dir / "real/p.hex").string()) << link;
            file.write(link);
            const WriteError e = file.commit();
            ASSERT_FALSE(e) << e.reason;
            EXPECT_EQ(slurp(dir / "real" / "p.hex"), link);
            EXPECT_TRUE(fs::is_symlink(dir / "rel.hex"));
            EXPECT_TRUE(fs::is_symlink(dir / "abs.hex"));
            EXPECT_EQ(modeOf(dir / "real" / "p.hex"), 0600u);
        }
    }
    EXPECT_EQ(names(dir / "real"), std::set<std::string>{"p.hex"});
    // A link to nothing yet: the file it names is made.
    fs::create_symlink("real/new.hex", dir / "new.hex");
    ASSERT_FALSE(writeFile((dir / "new.hex").string(), "made"));
    EXPECT_TRUE(fs::is_symlink(dir / "new.hex"));
    EXPECT_EQ(slurp(dir / "real" / "new.hex"), "made");
}

TEST_F(SafeFileTest, TheOldPermissionBitsAreKeptWhateverTheUmask) {
    const fs::path dest = dir / "p.asm";
    const mode_t old = ::umask(077);
    for (unsigned mode : {0664u, 0600u, 0755u, 0200u}) {
        put(dest, "old");
        ::chmod(dest.c_str(), mode);
        for (WriteOptions options : {WriteOptions{}, WriteOptions{false, true}}) {
            ASSERT_FALSE(writeFile(dest.string(), "new", options));
            EXPECT_EQ(modeOf(dest), mode);
        }
    }
    ::umask(old);
}

// Every step that can fail, failed as a full disk or a broken device would:
// the reason is the system's, the old file keeps its bytes and no temporary
// file is left.
struct InjectedFault {
    std::string name;
    faults::Step step;
    int code;
    bool streamed;
};

class InjectedFailure : public SafeFileTest, public ::testing::WithParamInterface<InjectedFault> {};

TEST_P(InjectedFailure, LeavesTheDestinationAndNoTemporary) {
    const InjectedFault& c = GetParam();
    const fs::path dest = dir / "p.hex";
    put(dest, "old contents");
    faults::ScopedInjector inject([&c](faults::Step step) { return step == c.step ? c.code : 0; });
    SafeFile file(dest.string());
    if (c.streamed) {
        // More than the stream's buffer, so that it writes before the commit too.
        const std::string big(100000, 'x');
        std::fwrite(big.data(), 1, big.size(), file.stream());
    } else {
        file.write("new contents");
    }
    const WriteError e = file.commit();
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.reason, systemReason(c.code));
    EXPECT_FALSE(e.readOnly);
    EXPECT_EQ(slurp(dest), "old contents");
    EXPECT_EQ(names(dir), std::set<std::string>{"p.hex"});
}

const InjectedFault kInjected[] = {
    {"CreateDenied", faults::Step::Create, EACCES, false},
    {"WriteDiskFull", faults::Step::Write, ENOSPC, false},
    {"StreamDiskFull", faults::Step::Write, ENOSPC, true},
    {"WriteQuota", faults::Step::Write, EDQUOT, false},
    {"SyncIoError", faults::Step::Sync, EIO, false},
    {"StreamSyncIoError", faults::Step::Sync, EIO, true},
    {"RenameReadOnlyFs", faults::Step::Rename, EROFS, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, InjectedFailure, ::testing::ValuesIn(kInjected),
                         NameBy<InjectedFault>{[](const InjectedFault& c) { return c.name; }});

TEST_F(SafeFileTest, TheSystemsReasonIsItsOwnText) {
    // As strerror says it in the locale of the moment; never "Unknown error".
    for (int code : {ENOSPC, EACCES, ENOENT, EIO}) {
        EXPECT_EQ(systemReason(code), std::strerror(code));
        EXPECT_EQ(systemReason(code).find("Unknown"), std::string::npos);
    }
}

// The real thing: a 64 KB tmpfs that a bigger file does not fit.
TEST_F(SafeFileTest, AFullDiskSaysSoAndKeepsTheOldFile) {
    ktx::testing::SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const fs::path dest = fs::path(disk.path()) / "p.hex";
    put(dest, "old contents");
    const std::string big(1 << 20, 'x');
    for (bool streamed : {false, true}) {
        SafeFile file(dest.string());
        ASSERT_FALSE(file.error()) << file.error().reason;
        if (streamed) {
            std::fwrite(big.data(), 1, big.size(), file.stream());
        } else {
            file.write(big);
        }
        const WriteError e = file.commit();
        EXPECT_EQ(e.code, ENOSPC) << streamed;
        EXPECT_EQ(e.reason, systemReason(ENOSPC));
        EXPECT_EQ(slurp(dest), "old contents");
        EXPECT_EQ(names(disk.path()), std::set<std::string>{"p.hex"});
    }
    // And what fits is written.
    ASSERT_FALSE(writeFile(dest.string(), "new contents"));
    EXPECT_EQ(slurp(dest), "new contents");
}

TEST_F(SafeFileTest, AFolderThatIsNotThereOrADirectoryIsRefused) {
    EXPECT_EQ(writeFile((dir / "gone" / "p.hex").string(), "x").code, ENOENT);
    EXPECT_EQ(checkWritable((dir / "gone" / "p.hex").string()).reason, systemReason(ENOENT));
    fs::create_directory(dir / "d.hex");
    EXPECT_EQ(writeFile((dir / "d.hex").string(), "x").code, EISDIR);
    EXPECT_EQ(names(dir), std::set<std::string>{"d.hex"});
    EXPECT_TRUE(fs::is_empty(dir / "d.hex"));
    // The check leaves nothing and touches nothing.
    put(dir / "p.hex", "old");
    EXPECT_FALSE(checkWritable((dir / "p.hex").string()));
    EXPECT_EQ(slurp(dir / "p.hex"), "old");
    EXPECT_EQ(names(dir), (std::set<std::string>{"d.hex", "p.hex"}));
}

// Two writers of one file at once (two assemblies of one source) each write
// a file of their own; the last commit wins, whole.
TEST_F(SafeFileTest, TwoWritersAtOnceNeverMix) {
    const fs::path dest = dir / "p.lst";
    SafeFile first(dest.string()), second(dest.string(), WriteOptions{false, true});
    ASSERT_NE(first.temporaryPath(), second.temporaryPath());
    first.write(std::string(5000, '1'));
    second.write(std::string(3000, '2'));
    first.write(std::string(5000, '1'));
    ASSERT_FALSE(first.commit());
    EXPECT_EQ(slurp(dest), std::string(10000, '1'));
    ASSERT_FALSE(second.commit());
    EXPECT_EQ(slurp(dest), std::string(3000, '2'));
    EXPECT_EQ(names(dir), std::set<std::string>{"p.lst"});
}

TEST_F(SafeFileTest, DroppedWithoutACommitLeavesNothing) {
    put(dir / "p.hex", "old");
    {
        SafeFile file((dir / "p.hex").string());
        std::fputs("never", file.stream());
        file.write("seen");
    }
    EXPECT_EQ(slurp(dir / "p.hex"), "old");
    EXPECT_EQ(names(dir), std::set<std::string>{"p.hex"});
}

}  // namespace
}  // namespace ktx::fileio
