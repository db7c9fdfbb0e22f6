#pragma once
// Per-object values that the mesh draws pass to their shaders while they
// draw one object's model.
//
// The pan value is one float that the craft and unit draws set (a unit
// sets its tread scroll, `wheelPhase`) and every mesh draw passes as
// "u_pan" while it draws that object's model (`setMeshPan`, `meshPan`).
//
// The shield pulse is the power shield's brightness that a world object
// sets for the extra pass of its shield material and puts back after it
// (`setShieldPulse`, `shieldPulse`); while the render layer runs it is
// handed to the shaders as "u_strength".
//
// The shaders' uniforms themselves are tavoShaders.h's.
//
// Main thread only.

void         setMeshPan(float pan);                                  // 0 at start
float        meshPan();
void         setShieldPulse(float pulse);                            // 0 at start
float        shieldPulse();
