#pragma once
// The case and keyboard lighting device.
//
// Some machines have programmable lights in the case and the keyboard. The
// lighting module (input/tavoLighting.h) drives them through this small
// interface: it opens the device once at start-up, then sends colour words
// to light locations, asks the device to show what was sent, and releases
// it when the program ends.
//
// A colour word is the brightness in bits 24-31 above a 24-bit colour (red
// in bits 16-23, green 8-15, blue 0-7); a location mask selects the lights
// (`kAllLightLocations` every one of them).
//
// No lighting library exists on this platform: the installed device is the
// null device, whose `Open` answers "unavailable", so the lighting module
// stays inert. Tests install a device of their own (a recording fake) with
// `setLightingDevice`; one installation point, no ownership taken.
//
// Main thread only.

#include <cstdint>

constexpr uint32_t kAllLightLocations = 0x07FFFFFFu;

class ILightingDevice {
public:
    virtual      ~ILightingDevice() = default;
    // Loads, initialises and resets the device. True only when it can also
    // show colours (light and update both exist); false leaves it unused.
    virtual bool Open() = 0;
    virtual void Light(uint32_t locationMask, uint32_t colourWord) = 0;   // sets the lights
    virtual void Update() = 0;                                          // shows what was set
    virtual void Release() = 0;                                         // gives the device back
};

// The installed device: the null device unless one was installed.
ILightingDevice& lightingDevice();
// Installs a device (null puts the null device back). The caller keeps it
// alive while it is installed.
void             setLightingDevice(ILightingDevice* device);
