// What the platform installs in the foundation below it when the program
// starts, statically: its monotonic clock as the clocks' default source
// (core/tavoClockSource.h), and the message box and the window-system
// check of the fatal report (core/tavoFatalDesktop.h).

#include "TavoEngine/core/tavoClockSource.h"
#include "TavoEngine/core/tavoFatalDesktop.h"
#include "TavoEngine/platform/tavoClipboard.h"
#include "TavoEngine/platform/tavoMessageBox.h"
#include "TavoEngine/platform/tavoTimeSource.h"

namespace {

void showWarningBox(const char* caption, const char* text) {
    osShowMessageBox(caption, text, MessageBoxIcon::warning);
}

struct SInstaller {
    SInstaller() {
        setClockSystemSource(&systemTimeSource());
        setFatalMessageBox(showWarningBox);
        setFatalWindowSystem(osClipboardAvailable);
    }
} g_installer;

}  // namespace
