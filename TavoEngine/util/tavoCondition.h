#pragma once
// Conditions: comparison operators and the symbol comparison.
//
// Console lines and scripts make things conditional by comparing a symbol's
// value with an operand: `DoIfSymCheck` is that comparison, used by the "#if"
// blocks of exec scripts and by the "if" command's "sym" condition.
//
// Operator words (compared without regard to case):
//   "=="  "!="            exact, case-sensitive text comparison
//   ">"   "<"  ">=" "<="  value and operand read as decimal integers
//                         (leading blanks, sign, digits up to the first
//                         other character; no digits read as 0), value on
//                         the left: "x > 5" holds when x is above 5
//   "isEmpty" "!isEmpty"  the value is empty or not; the operand is not read
// Any other word is reported (`UnknownArg` of its token) and gives
// kCompareUnknown, which no comparison accepts.
//
// `DoIfSymCheck` (args, index, consumed) compares the symbol named by token
// index with token index + 2 by the operator at index + 1. The operand token
// must be present even for the empty tests. consumed tells the caller how
// many tokens the test took: 3, or 2 when an empty test holds (its operand
// slot was not needed). A missing symbol is reported and fails; too few
// tokens are reported and fail with consumed 0. Reports go to the console
// debug log only.
//
// Main thread only.

#include "TavoEngine/core/tavoConsoleArgs.h"

enum ECompareOp : int {
    kCompareUnknown      = -1,
    kCompareEqual        = 0,    // "=="
    kCompareNotEqual     = 1,    // "!="
    kCompareGreater      = 2,    // ">"
    kCompareLess         = 3,    // "<"
    kCompareGreaterEqual = 4,    // ">="
    kCompareLessEqual    = 5,    // "<="
    kCompareIsEmpty      = 6,    // "isEmpty"
    kCompareNotEmpty     = 7,    // "!isEmpty"
};

int  parseCompareOp(const CConsoleArgs& args, int index);         // ECompareOp; reports unknown words
bool compareInts(int left, int op, int right);                    // the four integer operators and == / !=; false otherwise
bool DoIfSymCheck(const CConsoleArgs& args, int index, int& consumed);
