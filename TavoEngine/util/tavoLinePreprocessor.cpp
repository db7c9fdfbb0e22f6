#include "TavoEngine/util/tavoLinePreprocessor.h"

#include <cstdint>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoConsoleArgs.h"

bool preprocessorTest(const CConsoleArgs& line) {
    if (line.tokenCount < 2) return true;
    // The word is known by its folding name hash, as the data languages
    // know their words.
    const uint32_t word = nameHashNoCase(line.Arg(1));
    return word != nameHashNoCaseConst("0") && word != nameHashNoCaseConst("_xmas");
}

bool CLinePreprocessor::Apply(const CConsoleArgs& line) {
    if (line.ArgIs(0, "#endif")) {
        Reset();
    } else if (line.ArgIs(0, "#else")) {
        elseFlag_ = true;
    } else if (line.ArgIs(0, "#elif")) {
        condition_ = condition_ || preprocessorTest(line);
    } else if (line.ArgIs(0, "#if")) {
        condition_ = preprocessorTest(line);
    } else {
        return false;
    }
    return true;
}
