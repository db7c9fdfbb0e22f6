/*
 * Owns the single shot camera record and hands out a mutable reference.
 */
#include "TavoEngine/gfx/tavoShotCamera.h"

namespace {

CShotCamera g_shotCamera;

}  // namespace

CShotCamera& shotCamera() {
    return g_shotCamera;
}

void shotCameraResetForTest() {
    g_shotCamera = CShotCamera();
}
