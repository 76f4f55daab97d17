// Connecting to the kit and disconnecting: the commands "&Conectar" and
// "&Desconectar", PC mode and keyboard mode, and the waiting window in its
// connect role.
#pragma once

class QAction;

namespace ktx::app {

class TTela_Inicial;

class ConnectionCommands {
public:
    // Commands acting on `window` and its serial port.
    explicit ConnectionCommands(TTela_Inicial& window) : window_(window) {}
    virtual ~ConnectionCommands() = default;

    // "&Conectar": opens the port and waits for the kit's RESET; `item` is the
    // clicked item, whose check mark tells that the kit is connected already.
    virtual void connectKit(QAction* item);
    // "&Desconectar": ends the current command exchange, then disconnects.
    virtual void disconnectKit();
    // Enters PC mode and fetches the kit's state.
    virtual void Conect_KTX_5170();
    // Returns to the disconnected state without a message.
    virtual void Desconect_KTX_5170();
    // Timer1 tick while the waiting window waits for the kit's mode byte.
    virtual void connectTick();

protected:
    TTela_Inicial& window_;  // the main window
};

}  // namespace ktx::app
