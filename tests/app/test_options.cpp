#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/options.h"
#include "link/com_port.h"

using namespace ktx::app;

namespace {

ParsedOptions parse(std::vector<std::string> args) {
    return parseOptions(args);
}

}  // namespace

// --help names every option the program understands.
TEST(Options, HelpListsEveryOption) {
    const ParsedOptions p = parse({"--help"});
    ASSERT_EQ(p.error, "");
    EXPECT_TRUE(p.options.showHelp);
    const std::string help = optionsHelp("ktx5170");
    for (const char* opt :
         {"--help", "--port", "--virtual-kit", "--map", "--no-splash", "--asm51", "--mod51"}) {
        EXPECT_NE(help.find(opt), std::string::npos) << opt;
    }
    EXPECT_NE(help.find("/dev/ttyS0"), std::string::npos);
}

// With no option: COM1, splash shown, COM1..COM4 on the first four serial devices.
TEST(Options, Defaults) {
    const ParsedOptions p = parse({});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.port, "COM1");
    EXPECT_FALSE(p.options.noSplash);
    EXPECT_FALSE(p.options.showHelp);
#ifndef _WIN32
    EXPECT_EQ(p.options.portMap.deviceFor("COM1"), "/dev/ttyS0");
    EXPECT_EQ(p.options.portMap.deviceFor("COM4"), "/dev/ttyS3");
#endif
}

// Every way of naming the starting port.
TEST(Options, PortNames) {
    struct Case {
        std::vector<std::string> args;
        std::string port;
    };
    const Case cases[] = {
        {{"--port", "COM3"}, "COM3"},
        {{"--port", "com2"}, "COM2"},
        {{"--port=COM4"}, "COM4"},
        {{"--port", "virtual"}, ktx::link::kVirtualKitPort},
        {{"--port", "Kit Virtual"}, ktx::link::kVirtualKitPort},
        {{"--virtual-kit"}, ktx::link::kVirtualKitPort},
        {{"--virtual-kit", "--port", "COM2"}, "COM2"},  // the last one wins
        // A device path stands for itself, as written.
        {{"--port", "/dev/ttyUSB0"}, "/dev/ttyUSB0"},
        {{"--port=/dev/serial/by-id/usb-FTDI-if00"}, "/dev/serial/by-id/usb-FTDI-if00"},
        {{"--port", "/dev/ttyS0", "--map", "COM1=/dev/ttyUSB1"}, "/dev/ttyS0"},
    };
    for (const Case& c : cases) {
        const ParsedOptions p = parse(c.args);
        EXPECT_EQ(p.error, "") << c.args[0];
        EXPECT_EQ(p.options.port, c.port) << c.args[0];
    }
}

// --map may repeat; unmapped ports keep their default device.
TEST(Options, MapIsRepeatable) {
    const ParsedOptions p =
        parse({"--map", "COM1=/dev/ttyUSB0", "--map=com3=/dev/ttyACM1", "--no-splash"});
    ASSERT_EQ(p.error, "");
    EXPECT_TRUE(p.options.noSplash);
    EXPECT_EQ(p.options.portMap.deviceFor("COM1"), "/dev/ttyUSB0");
    EXPECT_EQ(p.options.portMap.deviceFor("COM3"), "/dev/ttyACM1");
#ifndef _WIN32
    EXPECT_EQ(p.options.portMap.deviceFor("COM2"), "/dev/ttyS1");
#endif
}

// Wrong command lines are refused with a message, never half-applied silently.
TEST(Options, Errors) {
    const std::vector<std::vector<std::string>> bad = {
        {"--port"},                      // value missing
        {"--port", "COM5"},              // not offered
        {"--port", "ttyUSB0"},           // a device is named by its whole path
        {"--map"},                       // value missing
        {"--map", "COM1"},               // no device
        {"--map", "COM1="},              // empty device
        {"--map", "=/dev/ttyUSB0"},      // no port
        {"--map", "COM7=/dev/ttyUSB0"},  // not offered
        {"--no-splash=yes"},             // takes no value
        {"--frobnicate"},                // unknown
        {"--version=1"},                 // takes no value
        {"a.asm", "b.asm"},              // the editor opens one file
        {""},                            // an empty file name
    };
    for (const auto& args : bad) {
        EXPECT_NE(parse(args).error, "") << args[0] << (args.size() > 1 ? " " + args[1] : "");
    }
}

// One argument that is not an option names a source for the editor, among
// options before or after it; --version asks for the version.
TEST(Options, SourceFileAndVersion) {
    ParsedOptions p = parse({"Meus Programas/pisca.a51"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.sourceFile, "Meus Programas/pisca.a51");
    EXPECT_FALSE(p.options.showVersion);

    p = parse({"--no-splash", "prog.asm", "--port", "COM2"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.sourceFile, "prog.asm");
    EXPECT_TRUE(p.options.noSplash);
    EXPECT_EQ(p.options.port, "COM2");

    p = parse({"--version"});
    ASSERT_EQ(p.error, "");
    EXPECT_TRUE(p.options.showVersion);
    EXPECT_EQ(p.options.sourceFile, "");
    const std::string help = optionsHelp("ktx5170");
    EXPECT_NE(help.find("--version"), std::string::npos);
    EXPECT_NE(help.find("[ARQUIVO]"), std::string::npos);
    EXPECT_EQ(versionLine("ktx5170").rfind("ktx5170 (KTX-5170) ", 0), 0u);
}

// The examples: the installed folder first, then the build tree's copy
// beside the program's folder; nothing when neither exists.
TEST(Options, ExamplesAreFoundWhereTheyAreInstalled) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("ktx-ex-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "build" / "app");
    fs::create_directories(root / "share");
    const std::string bin = (root / "build" / "app").string(), share = (root / "share").string();
    EXPECT_EQ(findExamples(bin, share), "");
    fs::create_directories(root / "build" / "examples");
    EXPECT_EQ(findExamples(bin, share), (root / "build" / "examples").string());
    fs::create_directories(root / "share" / "exemplos");
    EXPECT_EQ(findExamples(bin, share), (root / "share" / "exemplos").string());
    fs::remove_all(root);
}

// The assembler the editor runs: an option names it; otherwise the one
// installed beside the program, the build tree's, or the data folder's.
TEST(Options, AssemblerIsFoundWhereItIsInstalled) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("ktx-asm-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    fs::create_directories(root / "share");
    fs::create_directories(root / "asm51");
    auto touch = [](const fs::path& p) { std::ofstream(p) << "x"; };
    const std::string bin = (root / "bin").string(), share = (root / "share").string();

    // Nothing installed: the path beside the program, for the check to name.
    AssemblerFiles f = findAssembler({}, bin, share);
    EXPECT_EQ(f.asm51, (root / "bin" / "asm51").string());

    touch(root / "share" / "mod51");
    touch(root / "asm51" / "asm51");  // the build tree's
    f = findAssembler({}, bin, share);
    EXPECT_EQ(f.asm51, (root / "bin" / ".." / "asm51" / "asm51").string());
    EXPECT_EQ(f.mod51, (root / "share" / "mod51").string());

    touch(root / "bin" / "asm51");
    EXPECT_EQ(findAssembler({}, bin, share).asm51, (root / "bin" / "asm51").string());

    const ParsedOptions p = parse({"--asm51", "/opt/a51", "--mod51=/opt/m51"});
    ASSERT_EQ(p.error, "");
    f = findAssembler(p.options, bin, share);
    EXPECT_EQ(f.asm51, "/opt/a51");
    EXPECT_EQ(f.mod51, "/opt/m51");
    fs::remove_all(root);
}
