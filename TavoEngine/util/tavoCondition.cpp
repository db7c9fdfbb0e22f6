/*
 * Evaluates a three-token test: symbol name, operator word, operand. DoIfSymCheck looks up the
 * symbol, has parseCompareOp turn the word into a code, then compares as text, as integers through
 * compareInts, or for emptiness.
 */
#include "TavoEngine/util/tavoCondition.h"

#include <cstring>

#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

const CKeywordTable& compareOpTable() {
    static const CKeywordTable table({
        {"==",       kCompareEqual},
        {"!=",       kCompareNotEqual},
        {">",        kCompareGreater},
        {"<",        kCompareLess},
        {">=",       kCompareGreaterEqual},
        {"<=",       kCompareLessEqual},
        {"isEmpty",  kCompareIsEmpty},
        {"!isEmpty", kCompareNotEmpty},
    }, kCompareUnknown);
    return table;
}

}  // namespace

int parseCompareOp(const CConsoleArgs& args, int index) {
    const char* word = args.Arg(index);
    const int op = word ? compareOpTable().ValueOfName(word) : kCompareUnknown;
    if (op == kCompareUnknown)
        args.UnknownArg(index);
    return op;
}

bool compareInts(int left, int op, int right) {
    switch (op) {
    case kCompareEqual:        return left == right;
    case kCompareNotEqual:     return left != right;
    case kCompareGreater:      return left > right;
    case kCompareLess:         return left < right;
    case kCompareGreaterEqual: return left >= right;
    case kCompareLessEqual:    return left <= right;
    default:                   return false;
    }
}

bool DoIfSymCheck(const CConsoleArgs& args, int index, int& consumed) {
    consumed = 0;
    // Guarantees that all three tokens exist before any is read.
    if (index < 0 || index + 2 >= args.tokenCount) {
        parserError(args, "not enough args for 'DoIfSymCheck'");
        return false;
    }
    // Set before the lookups, so a test that fails on an unknown symbol or operator still tells
    // the caller to step over three tokens.
    consumed = 3;

    const char* name = args.Arg(index);
    const char* value = symGetPtr(name);
    if (value == nullptr) {
        parserError(args, "unknown console symbol: %s on 'DoIfSymCheck'", name);
        return false;
    }

    const char* operand = args.Arg(index + 2);
    // Runs after the symbol lookup, so a missing symbol is reported alone, without a second report
    // about the operator.
    const int op = parseCompareOp(args, index + 1);
    switch (op) {
    case kCompareEqual:
        return std::strcmp(value, operand) == 0;
    case kCompareNotEqual:
        return std::strcmp(value, operand) != 0;
    case kCompareGreater:
    case kCompareLess:
    case kCompareGreaterEqual:
    case kCompareLessEqual:
        // As integers 10 is above 9, though as text "10" sorts before "9".
        return compareInts(textToInt(value), op, textToInt(operand));
    case kCompareIsEmpty:
    case kCompareNotEmpty: {
        // For an empty value the left side is true, so isEmpty holds and !isEmpty fails; for "a"
        // it is the reverse.
        const bool holds = (value[0] == '\0') == (op == kCompareIsEmpty);
        if (holds)
            consumed = 2;
        return holds;
    }
    // parseCompareOp has already reported the word.
    default:
        return false;
    }
}
