/*
 * Removes a product's installation folder and ends this run, but only after the product name and
 * the folder positions have passed their checks, since nothing can be undone once the deletion
 * starts.
 */
#include "game/online/uninstall.h"

#include <cstring>
#include <string>

#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/platform/tavoProcessWait.h"
#include "TavoEngine/platform/tavoProgramFolders.h"

namespace {

bool isPlainName(const char* name) {
    if (!name || !name[0] || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    // Read as unsigned bytes because a signed char would make the bytes of UTF-8 letters negative,
    // and the control-character test would refuse them.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        if (*p == '/' || *p == '\\' || *p < 0x20 || *p == 0x7f)
            return false;
    }
    return true;
}

}  // namespace

bool uninstall(const char* productName, int processId) {
    if (!isPlainName(productName))
        return false;
    const std::string dataFolder = osUserDataFolder();
    const std::string folder = osInstallationFolder(productName, false);
    if (dataFolder.empty() || folder.empty())
        return false;
    const std::string makerFolder = dataFolder + "/" + kMakerFolderName;
    if (!osPathInside(folder, makerFolder) || !osPathInside(makerFolder, dataFolder))
        return false;

    osWaitForProcessEnd(processId, kUninstallWaitMs);
    osRemoveFolderTree(folder);
    osRemoveEmptyFolder(makerFolder);
    quitNow();
    return true;
}
