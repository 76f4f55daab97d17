// Whole programs between files and the kit: "Carre&gar..." loads an Intel
// HEX file into the kit (`Load_Prog`), "Sal&var..." reads a range of the
// kit's program memory back and saves it as Intel HEX or as disassembled
// source (`Save_Prog`).
//
// Both work in PC mode and in keyboard mode, which only the main window's
// caption records. While bytes cross the link the status bar shows how many
// of how many have gone, and the window keeps repainting; user input waits
// until the transfer is over. In PC mode an exchange already running
// (Kit_Busy) keeps both commands from starting; in keyboard mode no other
// exchange exists.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ktx::app {

class TTela_Inicial;

class TransferCommands {
public:
    // How Load_Prog begins.
    enum class LoadStart {
        RecordsOnly,   // straight with the records (keyboard mode; the editor's load)
        CommandFirst,  // 0Dh and its ack first (the menu's load in PC mode)
    };

    // Commands acting on `window` and its link.
    explicit TransferCommands(TTela_Inicial& window) : window_(window) {}
    virtual ~TransferCommands() = default;

    // ---- State ----
    uint16_t Save_Start = 0;      // first address of the last save
    uint16_t Save_End = 0;        // last address of the last save
    bool verifyAfterLoad = true;  // PC mode: read the loaded bytes back after a load

    // ---- Commands ----
    // "Carre&gar...": asks for a HEX file and loads it into the kit.
    virtual void loadHex();
    // "Sal&var...": asks for a range and a file and saves the kit's program.
    virtual void saveProgram();

    // ---- Operations ----
    // Sends the HEX file to the kit. The file is read whole before anything
    // is sent. In PC mode a completed load refreshes the external RAM view,
    // writes the program counter to the program's start (which fetches the
    // program window there) and, with verifyAfterLoad, reads the loaded
    // bytes back. Before anything is sent, a record that runs past FFFFh or
    // contradicts an earlier one refuses the file, and wrong checksums are
    // named in a question (nothing is sent unless the user says "Sim").
    // True when the kit received the whole program (and, when verified,
    // holds it).
    virtual bool Load_Prog(const QString& fileName, LoadStart start = LoadStart::RecordsOnly);
    // Asks for a file, reads Save_Start..Save_End from the kit and writes
    // the file; nothing is written unless the whole transfer succeeded.
    virtual void Save_Prog();

protected:
    TTela_Inicial& window_;  // the main window

private:
    // Reads a file to load and checks its records, with the message or
    // question that goes with a refusal; nothing when it is not to be sent.
    std::optional<QByteArray> readForLoad(const QString& fileName);
    // Sends a file's text read by readForLoad, then ends the load (see Load_Prog).
    bool sendProgram(const QString& fileName, const QByteArray& data, LoadStart start);
    // The check of a file's records before its load, with its message or
    // question; true when the load may go on.
    bool acceptRecords(std::string_view text, bool keyboard);
    // The PC-mode end of a load: external RAM view, then the program counter.
    bool finishPcLoad(const std::string& startText);
    // Writes `text` to a file chosen as `fileName`, asking for another name
    // while writing fails; false when the user gave up.
    bool writeFile(QString fileName, const std::string& text, bool source);
    // True while the port is open (the link has not been torn down).
    bool linkUp() const;
};

}  // namespace ktx::app
