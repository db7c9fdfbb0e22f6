#include "TavoEngine/util/tavoLinePreprocessor.h"

#include "TavoEngine/util/tavoCondition.h"
#include "TavoEngine/util/tavoConsoleArgs.h"

bool preprocessorTest(const CConsoleArgs& line) {
    switch (line.tokenCount) {
    case 0:
    case 1:
        return true;
    case 2:
        return !line.ArgIs(1, "0") && !line.ArgIs(1, "_xmas");
    default: {
        int consumed = 0;
        return DoIfSymCheck(line, 1, consumed);
    }
    }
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
