#include "TavoEngine/platform/tavoLightingDevice.h"

namespace {

// No lighting library here: the device never opens, so nothing else of it
// is ever called.
class CNullLightingDevice final : public ILightingDevice {
public:
    bool Open() override { return false; }
    void Light(uint32_t, uint32_t) override {}
    void Update() override {}
    void Release() override {}
};

CNullLightingDevice g_nullDevice;
ILightingDevice*    g_device = nullptr;

}  // namespace

ILightingDevice& lightingDevice() {
    return g_device != nullptr ? *g_device : g_nullDevice;
}

void setLightingDevice(ILightingDevice* device) {
    g_device = device;
}
