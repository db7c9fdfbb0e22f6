#pragma once
// The environment a bench hands the program it launches: this process's
// own, without its display, video driver, home and XDG folders, which point
// into the launch's scratch folders instead, on the null window.

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

// `home` becomes HOME, the XDG config, data and cache folders lie under
// `xdgRoot`.
inline std::vector<std::string> benchChildEnvironment(const std::filesystem::path& home,
                                                      const std::filesystem::path& xdgRoot) {
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "XDG_CONFIG_HOME=" + (xdgRoot / "config").string(),
                                    "XDG_DATA_HOME=" + (xdgRoot / "data").string(),
                                    "XDG_CACHE_HOME=" + (xdgRoot / "cache").string(), "HOME=" + home.string()};
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name  = entry.substr(0, entry.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "SDL_VIDEODRIVER" &&
            name.rfind("XDG_", 0) != 0 && name != "HOME")
            env.push_back(entry);
    }
    return env;
}
