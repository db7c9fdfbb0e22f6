#pragma once
// Particle geometry and draw lists.
//
// A visible emitter's live particles become camera-facing, ground-flat,
// upright, velocity-stretched or ribbon (trail) geometry of UI vertices
// (24 bytes: position, colour with red in the low byte, texture
// coordinate) and 16-bit indices, built into the frame's transient buffers
// and submitted to view 6 with the emitter's material and draw transform:
// one allocation and one draw per emitter, no sorting, no batching across
// emitters. When the transient buffers have no room left the emitter is
// skipped for this frame only.
//
// The draw list (`drawIndices`) holds the live slots: ascending for quads;
// for trails every slot from the ring index round, so points come oldest
// first.
//
// Quads take 4 vertices and 6 indices each; a trail of n points n - 1
// segments of the same. A trail of fewer than two points draws nothing.
//
// Main thread only.

#include <cstdint>

class CParticleEmitter;
struct CUiVertex;

bool collectDrawIndices(CParticleEmitter& e);       // true when a live particle was listed
bool drawParticleEmitter(CParticleEmitter& e);      // false only for an empty draw list

// The geometry of the collected draw list: the counts it needs, and the
// vertices and indices written into buffers of at least those sizes.
void particleGeometrySize(const CParticleEmitter& e, uint32_t& vertexCount, uint32_t& indexCount);
void buildParticleGeometry(const CParticleEmitter& e, CUiVertex* vertices, uint16_t* indices);
