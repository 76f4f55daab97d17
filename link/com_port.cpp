#include "link/com_port.h"

#include <utility>

namespace ktx::link {

namespace {
// Stands in while no implementation could be made for the chosen port.
class NoPort final : public SerialPort {
public:
    bool open() override { return false; }
    bool isOpen() const override { return false; }
    void close() override {}
    bool makeConnected() override { return false; }
    void setDtr(bool) override {}
    bool modemStatus(uint32_t&) override { return false; }
    void transmitChar(uint8_t) override {}
    int inputCount() override { return 0; }
    std::vector<uint8_t> read(int) override { return {}; }
    void purge(bool, bool) override {}
};
}  // namespace

ComPort::ComPort(Factory factory, std::string portName)
    : factory_(std::move(factory)), name_(std::move(portName)) {}

SerialPort& ComPort::impl() {
    if (!impl_) {
        if (factory_) impl_ = factory_(name_);
        if (!impl_) impl_ = std::make_unique<NoPort>();
    }
    return *impl_;
}

void ComPort::setPortName(const std::string& name) {
    const bool wasOpen = impl_ && impl_->isOpen();
    if (impl_) impl_->close();
    impl_.reset();
    name_ = name;
    if (wasOpen) impl().open();
}

bool ComPort::open() { return impl().open(); }
PortOpenError ComPort::openError() const { return impl_ ? impl_->openError() : PortOpenError{}; }
bool ComPort::isOpen() const { return impl_ && impl_->isOpen(); }
void ComPort::close() {
    if (impl_) impl_->close();
}
bool ComPort::makeConnected() { return impl().makeConnected(); }
void ComPort::setDtr(bool on) { impl().setDtr(on); }
bool ComPort::modemStatus(uint32_t& status) { return impl().modemStatus(status); }
void ComPort::transmitChar(uint8_t c) { impl().transmitChar(c); }
int ComPort::inputCount() { return impl().inputCount(); }
std::vector<uint8_t> ComPort::read(int n) { return impl().read(n); }
void ComPort::purge(bool input, bool output) { impl().purge(input, output); }

}  // namespace ktx::link
