/*
 * Carries bytes between the loopback sockets and the relay core. In each round `Serve` waits,
 * accepts, reads and cuts frames for the core, runs the core's timers, then takes and writes each
 * connection's output. The core's connection ids are the keys of `sockets_`, so an id has to be
 * given up on both sides together. `lock_` keeps the controls of other threads apart from the
 * round's work, but is not held during the wait. `Stop` leaves the core in place, which is why the
 * report can still be read after it.
 */
#include "tools/lockstepRelay/lockstepRelay.h"

#include <chrono>

#include "tools/httpFileServer/peerStart.h"

namespace {

// What one connection may have read in one round: a connection that sends
// without pause leaves the others their turn.
constexpr size_t kReadPerRound = 64 * 1024;
// How long the listeners rest after a wake with nothing to accept (no
// descriptor left): the round would wake again at once.
constexpr int kAcceptRestMs = 100;

int64_t steadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

CLockstepRelay::CLockstepRelay() : wake_(new CSocketWake()) {}

CLockstepRelay::~CLockstepRelay() {
    Stop();
    if (logFile_ != nullptr) std::fclose(logFile_);
}

bool CLockstepRelay::Start(const SRelayScript& script, const SLockstepRelayOptions& options, std::string* error) {
    // A restart gives up the old listeners first, so the same ports can be asked for again.
    Stop();
    if (!peerOpenLog(options.logFile, logFile_, error)) return false;
    std::vector<uint16_t> ports = options.ports;
    if (ports.empty()) ports.push_back(0);
    if (!peerListen(options.address, ports, listeners_, ports_, error)) {
        Stop();
        return false;
    }
    std::lock_guard<std::mutex> hold(lock_);
    core_.reset(new CRelayCore(script, options.clock));
    std::FILE* file = logFile_;
    core_->SetLogSink([file](const std::string& line) {
        if (file == nullptr) return;
        std::fprintf(file, "%s\n", line.c_str());
        std::fflush(file);
    });
    // Makes the first `Serve` return from its wait at once, so the core's `Tick` can set the real
    // timer.
    due_ = 0;
    return true;
}

void CLockstepRelay::Stop() {
    listeners_.clear();
    ports_.clear();
    sockets_.clear();
}

void CLockstepRelay::Wake() { wake_->Signal(); }

void CLockstepRelay::Serve(int timeoutMs) {
    int timeout = timeoutMs;
    // A negative `due_` means no timer and a negative timeout no bound. With a timeout of 1000 and
    // a timer due in 250, the wait is 250.
    if (due_ >= 0 && (timeout < 0 || due_ < timeout)) timeout = due_;
    // The order of this list is relied on below: the wake at 0, the listeners from 1, then the
    // sockets in the order of `ids`.
    std::vector<SSocketWait> waits = peerWaitList(*wake_, listeners_);
    const int64_t rest = acceptRestUntil_ - steadyNowMs();
    if (rest > 0) {
        // Poll passes over a negative descriptor, so resting listeners keep their places without
        // waking the round.
        for (size_t i = 0; i < listeners_.size(); ++i) waits[1 + i].fd = -1;
        if (timeout < 0 || rest < timeout) timeout = static_cast<int>(rest);
    }
    std::vector<int> ids;
    for (const auto& entry : sockets_) {
        SSocketWait w;
        w.fd = entry.second.socket.fd();
        w.wantRead = true;
        // Writability is asked for only while bytes wait; an idle socket is usually writable and
        // would end every wait at once.
        w.wantWrite = !entry.second.out.empty();
        waits.push_back(w);
        ids.push_back(entry.first);
    }
    socketWait(waits.data(), waits.size(), timeout);
    // Cleared before the core runs, so a signal that comes during the round still ends the next
    // wait.
    if (waits[0].readable) wake_->Clear();

    std::lock_guard<std::mutex> hold(lock_);
    if (!core_) return;
    for (size_t i = 0; i < listeners_.size(); ++i)
        if (waits[1 + i].readable && !Accept(listeners_[i])) acceptRestUntil_ = steadyNowMs() + kAcceptRestMs;
    // Every frame that has come, from every connection, before any output.
    for (size_t i = 0; i < ids.size(); ++i) {
        const SSocketWait& r = waits[1 + listeners_.size() + i];
        auto it = sockets_.find(ids[i]);
        if (it == sockets_.end() || !(r.readable || r.hangup)) continue;
        if (!Read(ids[i], it->second)) {
            // The core hears of the loss before the entry goes, as this is what starts the
            // member's time to rejoin.
            core_->Closed(ids[i]);
            sockets_.erase(it);
        }
    }
    due_ = core_->Tick();
    for (auto it = sockets_.begin(); it != sockets_.end();) {
        SSocket& s = it->second;
        const int id = it->first;
        // Asked before the output is taken: a closing connection that does not discard gets one
        // last write, then goes even if bytes remain.
        bool close = core_->WantsClose(id);
        if (!(close && core_->CloseDiscards(id))) s.out += core_->TakeOutput(id);
        const bool gone = !Write(s);
        if (!gone && !close && !s.out.empty()) {
            // The core cannot see bytes already taken from it, so it is told how many are stuck
            // here and may then ask for a close.
            core_->OutputWaiting(id, s.out.size());
            close = core_->WantsClose(id);
        }
        if (gone || close) {
            core_->Closed(id);
            it = sockets_.erase(it);
        } else {
            ++it;
        }
    }
}

bool CLockstepRelay::Accept(CTcpListener& listener) {
    for (int n = 0; n < 64; ++n) {
        CTcpConnection socket;
        // False only if the very first accept fails, which makes `Serve` rest the listeners.
        // Running dry after one or more is normal.
        if (!listener.Accept(socket)) return n > 0;
        const int id = core_->Open();
        sockets_[id].socket = std::move(socket);
    }
    return true;
}

bool CLockstepRelay::Read(int id, SSocket& s) {
    // The bound is tested before each read: four full reads of 16384 reach 65536 and end the turn.
    for (size_t taken = 0; taken < kReadPerRound;) {
        char buffer[16384];
        size_t got = 0;
        const SocketIo r = s.socket.Read(buffer, sizeof(buffer), got);
        if (r == SocketIo::wouldBlock) break;
        if (r != SocketIo::ok) return false;
        taken += got;
        s.in.append(buffer, got);
        // Whole frames, in order, as they complete.
        std::vector<std::string> frames;
        // An unfinished frame stays at the front of `in` for the next read.
        s.in.erase(0, relayCutFrames(s.in, frames));
        for (const std::string& f : frames) {
            core_->Receive(id, reinterpret_cast<const uint8_t*>(f.data()), f.size());
            if (core_->WantsClose(id)) {
                // Frames behind the one that caused the close are dropped. The result is still
                // true, so that the round can write the last output.
                s.in.clear();
                return true;
            }
        }
    }
    return true;
}

bool CLockstepRelay::Write(SSocket& s) {
    while (!s.out.empty()) {
        size_t moved = 0;
        const SocketIo r = s.socket.Write(s.out.data(), s.out.size(), moved);
        if (r == SocketIo::wouldBlock) return true;
        if (r != SocketIo::ok) return false;
        s.out.erase(0, moved);
    }
    return true;
}

void CLockstepRelay::StartMatch() {
    std::lock_guard<std::mutex> hold(lock_);
    if (core_) core_->StartMatch();
    // With the signal below, this makes a round run soon and write what the core has just queued.
    due_ = 0;
    wake_->Signal();
}

void CLockstepRelay::AddEvent(const SRelayEvent& event) {
    std::lock_guard<std::mutex> hold(lock_);
    // No wake is needed: the core tests its events when a member's packet arrives.
    if (core_) core_->AddEvent(event);
}

void CLockstepRelay::SendServerLine(int slot, const std::string& text) {
    std::lock_guard<std::mutex> hold(lock_);
    if (core_) core_->SendServerLine(slot, text);
    due_ = 0;
    wake_->Signal();
}

bool CLockstepRelay::SetRoomSymbol(const std::string& name, const std::string& value) {
    std::lock_guard<std::mutex> hold(lock_);
    const bool set = core_ && core_->SetRoomSymbol(name, value);
    due_ = 0;
    wake_->Signal();
    return set;
}

SRelayReport CLockstepRelay::Report() const {
    std::lock_guard<std::mutex> hold(lock_);
    return core_ ? core_->Report() : SRelayReport();
}

std::vector<std::string> CLockstepRelay::LogLines() const {
    std::lock_guard<std::mutex> hold(lock_);
    return core_ ? core_->LogLines() : std::vector<std::string>();
}

int CLockstepRelay::Match() const {
    std::lock_guard<std::mutex> hold(lock_);
    return core_ ? core_->Match() : 0;
}

int64_t CLockstepRelay::Acknowledged() const {
    std::lock_guard<std::mutex> hold(lock_);
    return core_ ? core_->Acknowledged() : 0;
}

size_t CLockstepRelay::Connections() const {
    std::lock_guard<std::mutex> hold(lock_);
    return sockets_.size();
}
