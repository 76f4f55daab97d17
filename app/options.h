// The program's command line.
//
//   --help              lists the options and ends
//   --version           prints the program's version and ends
//   --port NAME         port at start: COM1..COM4, a device path, or "virtual" / "Kit Virtual"
//   --virtual-kit       same as --port virtual
//   --map COMn=DEVICE   the device behind a COM name (repeatable)
//   --asm51 FILE        the assembler the editor runs
//   --mod51 FILE        the assembler's mod51 file
//   --no-splash         starts without the splash window
//   --screenshot FILE   (development) saves a picture of the main window and ends
//   FILE                a source file to open in the editor at start
#pragma once

#include <string>
#include <vector>

#include "link/port_map.h"

namespace ktx::app {

// What the command line asks for.
struct Options {
    bool showHelp = false;      // list the options and end
    bool showVersion = false;   // print the version and end
    bool noSplash = false;      // skip the splash window
    std::string port = "COM1";  // port of ComPort1 at start (COMn, a device path, the virtual kit)
    bool portGiven = false;     // --port or --virtual-kit was given
    link::PortMap portMap;      // the device behind each COM name
    std::string screenshot;     // save a picture of the main window here and end
    std::string asm51;          // the assembler; empty: the one installed with the program
    std::string mod51;          // its mod51 file; empty: the one installed with the program
    std::string sourceFile;     // a source to open in the editor at start; empty: none
};

// The assembler and its companion file, where the program looks for
// "c:\asm51.exe" and "c:\mod51" on the kit's original system.
struct AssemblerFiles {
    std::string asm51;
    std::string mod51;
};

// The folder where the installation puts the help file and mod51, found
// from the folder of the installed program (`programDir`/../share/ktx5170),
// so that any installation prefix works.
std::string installedDataDir(const std::string& programDir);

// The folder of the running program.
std::string programDirectory(const char* argv0);

// The folders searched, in order, for the help file: beside the program (the
// build tree), the installed data folder, the current folder.
std::vector<std::string> helpSearchDirs(const std::string& programDir,
                                        const std::string& currentDir);

// The assembler files: those named by the options, else the first that
// exists beside the program (`programDir`), in the build tree next to it,
// or in `dataDir` (where the installation puts them). When none exists, the
// path beside the program, so that the check for it fails with its name.
AssemblerFiles findAssembler(const Options& options, const std::string& programDir,
                             const std::string& dataDir);

// The example programs' folder: the installed one (`dataDir`/exemplos), else
// the build tree's copy beside the program's folder (`programDir`/../examples);
// empty when neither exists.
std::string findExamples(const std::string& programDir, const std::string& dataDir);

// The outcome of reading a command line.
struct ParsedOptions {
    Options options;    // valid when error is empty
    std::string error;  // what is wrong with the command line, in Portuguese
};

// Reads the arguments that follow the program name.
ParsedOptions parseOptions(const std::vector<std::string>& args);

// The text --help prints.
std::string optionsHelp(const std::string& programName);

// The line --version prints: the program's name and the package's version.
std::string versionLine(const std::string& programName);

// The files the program uses, for the end of --help: the assembler, mod51
// and the help file, each with the path where it was found (or a note that
// it was not).
std::string filesHelp(const AssemblerFiles& assembler, const std::string& helpFile);


}  // namespace ktx::app
