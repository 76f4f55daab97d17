#include "link/qt_serial_port.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#ifdef __linux__
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif
#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace ktx::link {

namespace {
constexpr qint64 kBufferSize = 1024;
}  // namespace

#ifdef __linux__
LowLatency askLowLatency(int fd, const std::string& device) {
    LowLatency result;
    // The driver's low-latency flag: bytes are handed over as they arrive,
    // not in batches on the driver's timer.
    serial_struct ss{};
    if (fd >= 0 && ::ioctl(fd, TIOCGSERIAL, &ss) == 0) {
        if (ss.flags & ASYNC_LOW_LATENCY) {
            result.driverFlag = true;
        } else {
            ss.flags |= ASYNC_LOW_LATENCY;
            result.driverFlag = ::ioctl(fd, TIOCSSERIAL, &ss) == 0;
        }
    }
    // FTDI adapters hold received bytes for their latency timer (16 ms by
    // default) unless it is lowered through sysfs.
    const std::string name = std::filesystem::path(device).filename().string();
    const std::filesystem::path timer =
        std::filesystem::path("/sys/bus/usb-serial/devices") / name / "latency_timer";
    std::error_code ec;
    if (std::filesystem::exists(timer, ec)) {
        result.hasLatencyTimer = true;
        std::ofstream out(timer);
        out << "1\n";
        out.flush();
        result.latencyTimerSet = static_cast<bool>(out);
    }
    return result;
}
#else
LowLatency askLowLatency(int, const std::string&) { return {}; }
#endif

#if defined(__unix__) || defined(__APPLE__)
int openErrno(const std::string& device) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}
#else
int openErrno(const std::string&) { return 0; }
#endif

QtSerialPort::QtSerialPort(std::string device) : device_(std::move(device)) {}

bool QtSerialPort::open() {
    if (port_.isOpen()) return true;
    port_.setPortName(QString::fromStdString(device_));
    if (!port_.open(QIODevice::ReadWrite)) {
        // QSerialPort says "permission" both for a device the user may not
        // open and for one another program holds (EACCES, EBUSY, its lock
        // file), and errno is gone by now: the device itself tells which.
        const QSerialPort::SerialPortError qtError = port_.error();
        const int code = openErrno(device_);
        if (code != 0) {
            error_ = portOpenError(device_, code);
        } else if (qtError == QSerialPort::PermissionError) {
            error_ = portLockedError(device_);  // only the lock file stood in the way
        } else {
            error_ = {PortFailure::Other, device_, port_.errorString().toStdString(), {}, {}};
        }
        return false;
    }
    error_ = {};
    // DTR and RTS go off first of all. They cannot go off sooner: on Linux the
    // kernel raises both lines inside open() itself (the tty's hang-up-on-close
    // setting is only known once the device is open), and Windows' CreateFile
    // keeps the levels of the last use until the settings are applied.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    // Settings go after open: QSerialPort applies them to the open handle.
    port_.setBaudRate(QSerialPort::Baud9600);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    port_.setReadBufferSize(kBufferSize);
    port_.clearError();
    lowLatency_ = askLowLatency(port_.handle(), device_);
    return true;
}

bool QtSerialPort::isOpen() const { return port_.isOpen(); }

void QtSerialPort::close() {
    if (port_.isOpen()) port_.close();
}

bool QtSerialPort::makeConnected() { return open(); }

void QtSerialPort::setDtr(bool on) {
    if (port_.isOpen()) port_.setDataTerminalReady(on);
}

bool QtSerialPort::modemStatus(uint32_t& status) {
    if (!port_.isOpen()) return false;
    port_.clearError();
    const QSerialPort::PinoutSignals pins = port_.pinoutSignals();
    if (port_.error() != QSerialPort::NoError) {
        port_.clearError();
        return false;
    }
    status = (pins & QSerialPort::DataSetReadySignal) ? kModemDsrOn : 0;
    return true;
}

void QtSerialPort::transmitChar(uint8_t c) {
    if (!port_.isOpen()) return;
    const char ch = static_cast<char>(c);
    port_.write(&ch, 1);
    port_.flush();
}

int QtSerialPort::inputCount() {
    if (!port_.isOpen()) return 0;
    // Without this, bytesAvailable() sees nothing new inside a busy poll.
    port_.waitForReadyRead(0);
    return static_cast<int>(port_.bytesAvailable());
}

std::vector<uint8_t> QtSerialPort::read(int n) {
    std::vector<uint8_t> out;
    if (!port_.isOpen() || n <= 0) return out;
    const QByteArray data = port_.read(n);
    out.assign(data.begin(), data.end());
    return out;
}

void QtSerialPort::purge(bool input, bool output) {
    if (!port_.isOpen()) return;
    if (input && output) {
        port_.clear(QSerialPort::AllDirections);
    } else if (input) {
        port_.clear(QSerialPort::Input);
    } else if (output) {
        port_.clear(QSerialPort::Output);
    }
}

}  // namespace ktx::link
