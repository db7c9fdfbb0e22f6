#pragma once
// The destruction detail setting: how much cosmetic debris this client shows.
//
// Cosmetic debris pieces (world/tavoDestructionEffect.h) are shown with a
// chance in percent: the effect's own display chance plus this value. It is
// 50 at start; the "gfx" command's sub-command "updateGfxDestructionDetail"
// [value] sets it from the value, or from the symbol "GfxDestructionDetail"
// when no value is given (`updateGfxDestructionDetail`).
//
// The value only decides which cosmetic pieces this client drops; it never
// changes what the simulation draws from the lockstep generator, so clients
// with different settings stay in step.
//
// Main thread only.

constexpr int kDefaultDestructionDetail = 50;

int  gfxDestructionDetail();
void setGfxDestructionDetail(int value);
// The sub-command: the value's integer, or the symbol's when value is null
// or empty (a missing symbol reads as 0).
void updateGfxDestructionDetail(const char* value);
