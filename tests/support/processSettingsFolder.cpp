// Every test process gets a settings folder of its own.
//
// CTest runs each case of a test program as a process of its own, and the
// cases of one program run side by side (`ctest -j`), the window tests too:
// each of those starts its own X server (privateDisplay.h). What they would
// still share is the settings folder the program's CTest entry names
// ($XDG_CONFIG_HOME, the key/value store of the registry stand-in), so
// before anything reads it each process moves it one level down, into a
// folder named after its process id, and removes that folder when it ends.
// A child the process forks (death tests, launches) keeps its parent's
// folder and leaves it alone.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class CProcessSettingsFolder {
public:
    CProcessSettingsFolder() {
        const char* base = std::getenv("XDG_CONFIG_HOME");
        if (base == nullptr || base[0] != '/')
            return;   // not under CTest: the caller's own settings folder
        owner_ = getpid();
        folder_ = std::string(base) + "/process" + std::to_string(owner_);
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    }
    ~CProcessSettingsFolder() {
        if (folder_.empty() || getpid() != owner_)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

private:
    std::string folder_;
    pid_t       owner_ = 0;
};

const CProcessSettingsFolder g_processSettingsFolder;

}  // namespace
