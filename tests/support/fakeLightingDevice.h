#pragma once
// A lighting device for tests: it opens (or refuses to) as told, records
// every colour word sent with its location mask, and counts the updates
// and releases. Installed for the life of the object.

#include <cstdint>
#include <vector>

#include "TavoEngine/platform/tavoLightingDevice.h"

class CFakeLightingDevice final : public ILightingDevice {
public:
    struct Sent {
        uint32_t mask;
        uint32_t word;
    };

    explicit CFakeLightingDevice(bool opens = true) : opens_(opens) { setLightingDevice(this); }
    ~CFakeLightingDevice() override { setLightingDevice(nullptr); }

    bool Open() override {
        ++opened;
        return opens_;
    }
    void Light(uint32_t mask, uint32_t word) override { sent.push_back({mask, word}); }
    void Update() override { ++updates; }
    void Release() override { ++released; }

    std::vector<Sent> sent;
    int               opened   = 0;
    int               updates  = 0;
    int               released = 0;

private:
    bool opens_;
};
