// Whole programs between files and the kit: "Carre&gar..." loads an Intel
// HEX file into the kit, "Sal&var..." saves a range of the kit's program.
#pragma once

namespace ktx::app {

class TTela_Inicial;

class TransferCommands {
public:
    // Commands acting on `window` and its link.
    explicit TransferCommands(TTela_Inicial& window) : window_(window) {}
    virtual ~TransferCommands() = default;

    // "Carre&gar...": asks for a HEX file and loads it into the kit.
    virtual void loadHex();
    // "Sal&var...": asks for a range and a file and saves the kit's program.
    virtual void saveProgram();

protected:
    TTela_Inicial& window_;  // the main window
};

}  // namespace ktx::app
