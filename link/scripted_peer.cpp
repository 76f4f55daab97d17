#include "link/scripted_peer.h"

#include <cstdio>

namespace ktx::link {

namespace {
std::string hexByte(uint8_t b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", b);
    return buf;
}
}  // namespace

ScriptedPeer& ScriptedPeer::expect(uint8_t b, int quietPolls) {
    script_.push_back({Step::Expect, {b}, quietPolls});
    return *this;
}

ScriptedPeer& ScriptedPeer::expect(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) expect(b);
    return *this;
}

ScriptedPeer& ScriptedPeer::reply(std::initializer_list<uint8_t> bytes) {
    script_.push_back({Step::Reply, bytes, 0});
    return *this;
}

ScriptedPeer& ScriptedPeer::replyEach(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) script_.push_back({Step::Reply, {b}, 0});
    return *this;
}

ScriptedPeer& ScriptedPeer::unsolicited(std::initializer_list<uint8_t> bytes) {
    script_.push_back({Step::Unsolicited, bytes, 0});
    if (open_) playUnsolicited();
    return *this;
}

ScriptedPeer& ScriptedPeer::failStatusReads(int n) {
    script_.push_back({Step::FailStatus, {}, n});
    return *this;
}

std::vector<uint8_t> ScriptedPeer::hostBytes() const {
    std::vector<uint8_t> out;
    for (const Event& e : events_)
        if (e.kind == Event::HostByte) out.push_back(e.value);
    return out;
}

std::vector<uint8_t> ScriptedPeer::kitBytes() const {
    std::vector<uint8_t> out;
    for (const Event& e : events_)
        if (e.kind == Event::KitByte) out.push_back(e.value);
    return out;
}

bool ScriptedPeer::open() {
    if (!openable_) return false;
    if (!open_) {
        open_ = true;
        dtr_ = false;  // the port opens with DTR off
        events_.push_back({Event::Open, 0});
        playUnsolicited();
    }
    return true;
}

void ScriptedPeer::close() {
    if (!open_) return;
    open_ = false;
    input_.clear();
    events_.push_back({Event::Close, 0});
}

void ScriptedPeer::setDtr(bool on) {
    if (!open_) return;
    if (on == dtr_) return;
    dtr_ = on;
    events_.push_back({Event::Dtr, static_cast<uint8_t>(on)});
    if (!script_.empty() && script_.front().kind == Step::Reply) {
        std::vector<uint8_t> bytes = std::move(script_.front().bytes);
        script_.pop_front();
        deliver(bytes);
        playUnsolicited();
    }
}

bool ScriptedPeer::modemStatus(uint32_t& status) {
    ++statusReads_;
    if (!open_) return false;
    if (!script_.empty() && script_.front().kind == Step::FailStatus) {
        Step& s = script_.front();
        if (--s.count <= 0) script_.pop_front();
        return false;
    }
    if (!script_.empty() && script_.front().kind == Step::Expect && !announced_) {
        Step& s = script_.front();
        if (s.count > 0) {
            --s.count;
        } else {
            dsr_ = !dsr_;
            announced_ = true;
            events_.push_back({Event::Dsr, static_cast<uint8_t>(dsr_)});
        }
    }
    status = dsr_ ? kModemDsrOn : 0;
    return true;
}

void ScriptedPeer::transmitChar(uint8_t c) {
    if (!open_) return;
    events_.push_back({Event::HostByte, c});
    if (script_.empty() || script_.front().kind != Step::Expect) {
        errors_.push_back("unexpected byte " + hexByte(c));
        return;
    }
    if (!announced_) errors_.push_back("byte " + hexByte(c) + " sent before DSR changed");
    if (script_.front().bytes.front() != c)
        errors_.push_back("expected " + hexByte(script_.front().bytes.front()) + ", got " +
                          hexByte(c));
    script_.pop_front();
    announced_ = false;
    playUnsolicited();
}

std::vector<uint8_t> ScriptedPeer::read(int n) {
    std::vector<uint8_t> out;
    while (n-- > 0 && !input_.empty()) {
        out.push_back(input_.front());
        input_.pop_front();
    }
    return out;
}

void ScriptedPeer::purge(bool input, bool output) {
    if (input) {
        input_.clear();
        events_.push_back({Event::PurgeIn, 0});
    }
    if (output) events_.push_back({Event::PurgeOut, 0});
}

bool ScriptedPeer::locate(int position, size_t& step, size_t& offset) const {
    if (position < 0) return false;
    int at = 0;
    for (size_t i = 0; i < script_.size(); ++i) {
        const int n = static_cast<int>(script_[i].bytes.size());
        if (position < at + n) {
            step = i;
            offset = static_cast<size_t>(position - at);
            return true;
        }
        at += n;
    }
    return false;
}

void ScriptedPeer::splitAt(size_t step, size_t offset) {
    if (offset == 0) return;
    Step& s = script_[step];
    Step tail{s.kind, std::vector<uint8_t>(s.bytes.begin() + long(offset), s.bytes.end()), 0};
    s.bytes.resize(offset);
    // An Expect step holds one byte, so only replies and unasked bytes split.
    script_.insert(script_.begin() + long(step) + 1, std::move(tail));
}

int ScriptedPeer::scriptBytes() const {
    int n = 0;
    for (const Step& s : script_) n += static_cast<int>(s.bytes.size());
    return n;
}

bool ScriptedPeer::isKitByte(int position) const {
    size_t step = 0, offset = 0;
    return locate(position, step, offset) && script_[step].kind != Step::Expect;
}

uint8_t ScriptedPeer::scriptByte(int position) const {
    size_t step = 0, offset = 0;
    return locate(position, step, offset) ? script_[step].bytes[offset] : 0;
}

void ScriptedPeer::silenceFrom(int position) {
    size_t step = 0, offset = 0;
    if (!locate(position, step, offset)) return;
    splitAt(step, offset);
    if (offset != 0) ++step;
    script_.erase(script_.begin() + long(step), script_.end());
}

void ScriptedPeer::noiseBefore(int position, uint8_t noise) {
    size_t step = 0, offset = 0;
    if (!locate(position, step, offset)) return;
    splitAt(step, offset);
    if (offset != 0) ++step;
    script_.insert(script_.begin() + long(step), Step{Step::Unsolicited, {noise}, 0});
    if (open_ && step == 0) playUnsolicited();
}

void ScriptedPeer::replaceKitByte(int position, uint8_t value) {
    size_t step = 0, offset = 0;
    if (!locate(position, step, offset) || script_[step].kind == Step::Expect) return;
    script_[step].bytes[offset] = value;
}

void ScriptedPeer::release() {
    held_ = false;
    if (open_) playUnsolicited();
}

void ScriptedPeer::playUnsolicited() {
    if (held_) return;
    while (!script_.empty() && script_.front().kind == Step::Unsolicited) {
        std::vector<uint8_t> bytes = std::move(script_.front().bytes);
        script_.pop_front();
        deliver(bytes);
    }
}

void ScriptedPeer::deliver(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) {
        input_.push_back(b);
        events_.push_back({Event::KitByte, b});
    }
}

}  // namespace ktx::link
