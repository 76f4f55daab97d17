// A LinkHost that records what the link asked of the windows.
#pragma once

#include <string>
#include <vector>

#include "link/link.h"

namespace ktx::link::test_support {

class RecordingHost : public LinkHost {
public:
    explicit RecordingHost(SerialPort* port = nullptr, SharedState* state = nullptr)
        : port_(port), state_(state) {}
    void tearDownWindows() override {
        calls.push_back("tearDown");
        portOpenAtTearDown = port_ && port_->isOpen();
        if (state_) linkStateAtTearDown = state_->Link_State;
    }
    void reportLinkLost() override { calls.push_back("Erro de Comunicação!"); }

    std::vector<std::string> calls;
    bool portOpenAtTearDown = true;
    int linkStateAtTearDown = -1;

private:
    SerialPort* port_;
    SharedState* state_;
};

}  // namespace ktx::link::test_support
