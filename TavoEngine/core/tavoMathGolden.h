#pragma once
// The maths golden table: a fixed set of inputs run through the maths
// library and the maths kit, with every input and result written as the
// exact bits of its float in hexadecimal.
//
// Lockstep play needs every build on every machine to compute the same bits.
// The table is stored in tests/fixtures/maths/golden.txt; a test recomputes
// it and compares line by line, so any change of a maths routine, of the
// library underneath, of compiler flags that alter float evaluation, or of a
// formula's order of operations shows up. The program "mathsGolden" writes
// the table (after a deliberate change, regenerate and review the diff).
//
// Inputs come from fixed edge values (zeros of both signs, denormals, the
// smallest normal, multiples of pi, huge values, infinities, NaN) and from a
// small private pseudo-random sequence, never from the game's generators.
// The sequence is drawn one value per statement, so that no compiler's
// order of evaluating arguments changes the inputs. Inputs are written with
// the bits they were given; a result that is a NaN is written as the one
// canonical NaN 0x7FC00000 (canonicalFloatBits, tavoHash.h), as the sync
// checksum records it: which NaN an operation makes differs between
// processors (x86-64 makes 0xFFC00000, aarch64 0x7FC00000).
//
// Line form:   name in0 [in1 ...] : out0 [out1 ...]
// Lines starting with '#' are comments.

#include <string>
#include <vector>

std::vector<std::string> mathsGoldenLines();
