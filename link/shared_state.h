// State shared by the windows and the link while the program runs. One
// instance lives in the main window; tests build a fresh one.
#pragma once

#include <cstdint>
#include <string>

namespace ktx::link {

// Values of Link_State.
enum LinkStateValue : uint8_t {
    kLinkWaiting = 0,      // a waiting window is open, no answer yet
    kLinkAnswered = 1,     // PC mode answer ('P'), or the run ended ('y')
    kLinkKeyboard = 2,     // the kit answered in keyboard mode ('T')
    kLinkDisconnected = 3, // disconnected, or the kit did not answer
    kLinkCancelled = 7,    // the user cancelled the waiting window
};

struct SharedState {
    uint8_t Link_State = kLinkDisconnected;
    // Set while an exchange with the kit or a view refresh is in progress;
    // commands and handlers that find it set do nothing.
    bool Kit_Busy = false;
    // Set by the hexadecimal fields' key handlers when the next text change
    // comes from typing; cleared once a change has been acted upon.
    bool User_Typed = false;
    // The text a hexadecimal field had when it took the focus, or its last
    // full-width text; Escape and leaving an empty field bring it back.
    std::string Entry_Text;
    // A field's caret, kept across a change of its text or an exchange.
    int Saved_Caret = 0;
};

}  // namespace ktx::link
