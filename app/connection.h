// Connecting to the kit and disconnecting: the commands "&Conectar" and
// "&Desconectar", PC mode and keyboard mode, and the waiting window in its
// connect role.
#pragma once

#include <cstdint>

class QAction;

namespace ktx::app {

class TTela_Inicial;

class ConnectionCommands {
public:
    // Ticks of the connect wait before it gives up (1 s each).
    static constexpr int kConnectTicks = 255;

    // Commands acting on `window` and its serial port.
    explicit ConnectionCommands(TTela_Inicial& window) : window_(window) {}
    virtual ~ConnectionCommands() = default;

    // "&Conectar": opens the port and waits for the kit's RESET; `item` is the
    // clicked item, whose check mark tells that the kit is connected already.
    virtual void connectKit(QAction* item);
    // "&Desconectar": ends the current command exchange, then disconnects.
    virtual void disconnectKit();
    // Enters PC mode and fetches the kit's state; false when the state could
    // not be read (the program is then disconnected).
    virtual bool Conect_KTX_5170();
    // Returns to the disconnected state without a message.
    virtual void Desconect_KTX_5170();
    // Timer1 tick while the waiting window waits for the kit's mode byte.
    virtual void connectTick();

    // Ticks left before the connect wait gives up.
    int ticksLeft() const { return ticksLeft_; }

    // Sets DSR_Level against the present DSR so that the next byte goes at
    // once; with `driveDtr`, also drives DTR to DSR's level and sets
    // DTR_Level so that the next request changes DTR (keyboard mode, and
    // the keyboard-mode load). False when the modem status cannot be read.
    bool syncLineLevels(bool driveDtr);

    // A port whose modem lines cannot be read: closes it and says so.
    void reportNoModemLines();

protected:
    TTela_Inicial& window_;  // the main window
    int ticksLeft_ = 0;
};

}  // namespace ktx::app
