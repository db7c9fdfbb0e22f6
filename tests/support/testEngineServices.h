/*
 * Test doubles for engine interfaces, each a plain class whose public fields are both the controls
 * and the record. A test sets the answer fields, lets the engine call through the interface, then
 * reads back what the calls left behind. The template guard ties such an object to an install
 * function: the constructor hands over the pointer, the destructor hands over null. The journal is
 * the one double with real behaviour, since its two serialising methods share one byte buffer and
 * one read position.
 */
#pragma once
// Stand-ins for the services the game installs into the engine, for engine
// tests that link no game library. Each records what the engine asked of it
// and answers what the test sets; `CInstalledForTest` installs one for the
// life of a fixture and gives the neutral default back afterwards.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoStartupServices.h"
#include "TavoEngine/core/tavoAccountHandover.h"
#include "TavoEngine/core/tavoInstallation.h"
#include "TavoEngine/core/tavoLobbyState.h"
#include "TavoEngine/core/tavoStressReport.h"
#include "TavoEngine/util/tavoSymbolJournal.h"
#include "TavoEngine/world/tavoSessionServices.h"

template <class Interface>
class CInstalledForTest {
public:
    using InstallFn = void (*)(Interface*);
    // The guard keeps only the function, not the service, and does not own it. Declare the service
    // before the guard, so that it is destroyed after the guard has uninstalled it.
    CInstalledForTest(InstallFn install, Interface* service) : install_(install) { install_(service); }
    // Installs null rather than whatever was installed before, so an inner guard on the same
    // install function does not bring an outer one's service back.
    ~CInstalledForTest() { install_(nullptr); }
    // A copy would run the destructor twice and uninstall the service while the other guard still
    // stands.
    CInstalledForTest(const CInstalledForTest&) = delete;
    CInstalledForTest& operator=(const CInstalledForTest&) = delete;

private:
    InstallFn install_;
};

// A replay in memory: recording appends the journal's bytes, playing reads
// them back from the start.
class CTestSymbolJournal : public ISymbolJournal {
public:
    bool        recording = false;
    bool        playing   = false;
    std::string bytes;          // what was written, or what is read
    // Moves only on successful reads, and nothing here rewinds it: to play the same bytes again a
    // test sets it to 0.
    size_t      readAt    = 0;
    int         blocks    = 0;  // BeginSymbolBlock calls
    bool        inBlock   = false;

    bool IsRecording() const override { return recording; }
    bool IsPlaying() const override   { return playing; }
    void BeginSymbolBlock() override  { ++blocks; inBlock = true; }
    void EndSymbolBlock() override    { inBlock = false; }
    bool Serialize(void* data, size_t count) override {
        // Recording is tested first, so it wins when both flags are set.
        if (recording) {
            bytes.append(static_cast<const char*>(data), count);
            return true;
        }
        // Comparing against the bytes left avoids overflow in readAt + count, and relies on readAt
        // never exceeding the size. A short read copies nothing and leaves the position alone.
        if (!playing || bytes.size() - readAt < count) return false;
        bytes.copy(static_cast<char*>(data), count, readAt);
        readAt += count;
        return true;
    }
    bool SerializeString(std::string& text) override {
        // The length is two bytes, low byte first, and counts the terminating zero: "abc" is
        // stored as 4, 0, 'a', 'b', 'c', 0. It can hold texts of up to 65534 characters.
        uint8_t length[2] = {static_cast<uint8_t>((text.size() + 1) & 0xFF),
                             static_cast<uint8_t>((text.size() + 1) >> 8)};
        // When playing, this overwrites the length computed above with the stored one, so n is
        // right in both directions.
        if (!Serialize(length, 2)) return false;
        const size_t n = static_cast<size_t>(length[0]) | (static_cast<size_t>(length[1]) << 8);
        if (recording) return Serialize(const_cast<char*>(text.c_str()), n);
        // A stored length of 0 is refused because n - 1 below would wrap. On this failure the text
        // is unchanged, but the two length bytes stay consumed.
        if (n == 0 || bytes.size() - readAt < n) return false;
        text.assign(bytes, readAt, n - 1);
        readAt += n;
        return true;
    }
};

class CTestSessionReplay : public ISessionReplay {
public:
    bool playing = false;
    int  closes  = 0;
    bool IsPlaying() const override { return playing; }
    void Close() override           { ++closes; playing = false; }
};

class CTestStatsSink : public ISessionStatsSink {
public:
    std::vector<std::string> sent;
    // The string made here copies the text, so the caller's buffer need not outlive the call; the
    // text must not be null.
    void Put(const char* text) override { sent.push_back(text); }
};

class CTestStressReportSink : public IStressReportSink {
public:
    std::vector<std::string> sent;
    void Send(const char* report) override { sent.push_back(report); }
};

class CTestLobbyState : public ILobbyState {
public:
    bool takesLobbyCommands = false;
    bool inGroup            = false;
    bool TakesLobbyCommands() const override { return takesLobbyCommands; }
    bool InMatchmakingGroup() const override { return inGroup; }
};

// Records every step it is asked for, in order, with its arguments.
class CTestInstallation : public IInstallation {
public:
    std::vector<std::string> steps;
    bool           installs = true;
    bool           patchStarts = true;
    bool           uninstalls  = true;
    RelaunchResult relaunch    = RelaunchResult::started;

    bool InstallAndUnpack(const char* product, bool useAppData, int canary) override {
        // The step is recorded whatever the answer will be. Product "demo" with useAppData true
        // and canary 3 gives "install demo appdata 3".
        steps.push_back(std::string("install ") + product + (useAppData ? " appdata " : " here ") +
                        std::to_string(canary));
        return installs;
    }
    bool ApplyPatch(int canary, const char* path, int processId) override {
        steps.push_back("patch " + std::to_string(canary) + " " + path + " " + std::to_string(processId));
        return patchStarts;
    }
    void DeletePatch(int canary, const char* path, int processId) override {
        steps.push_back("delete " + std::to_string(canary) + " " + path + " " + std::to_string(processId));
    }
    bool Uninstall(const char* product, int processId) override {
        steps.push_back(std::string("uninstall ") + product + " " + std::to_string(processId));
        return uninstalls;
    }
    RelaunchResult Relaunch() override {
        steps.push_back("relaunch");
        return relaunch;
    }
};

class CTestAccountHandover : public IAccountHandover {
public:
    uint64_t    lobby = 0;
    std::string ticket;
    std::string name;
    std::string password;
    int         logins = 0;
    void JoinLobby(uint64_t lobbyId) override        { lobby = lobbyId; }
    void StoreTicket(const char* text) override      { ticket = text; }
    void HoldLogin(const char* n, const char* p) override {
        name     = n;
        password = p;
        // The strings keep only the latest login, so the count is what reveals a repeated one.
        ++logins;
    }
};
