#pragma once
// The line preprocessor of the data languages: "#if" blocks in record
// scripts and in state-controller state bodies.
//
// One level, no nesting. A reader keeps one `CLinePreprocessor` for the
// stretch of lines it governs (a file, a state body), offers every line to
// `Apply` first, and reads a line only when it was not a directive and
// `Active` holds. The state is a condition (starts true) and an else flag
// (starts clear); a line is active while exactly one of them holds.
//
//   #if [word]            condition = the test of the word
//   #elif [word]          a false condition becomes the test; a true one stays
//   #else                 sets the else flag
//   #endif                condition true, else flag clear
//
// The test of the one word after the directive: no word is true; "0" and
// "_xmas" (any case) are false; any other word is true, whatever follows it
// (there are no symbols or comparisons here: "#if Flag == off" is true). So
// "#if _xmas" ... "#else" ... "#endif" always takes the "#else" part.
// Directive words ignore case.
//
// Main thread only.

class CConsoleArgs;

class CLinePreprocessor {
public:
    // True when the line was a directive (it is then applied and must not
    // be read as anything else).
    bool Apply(const CConsoleArgs& line);
    bool Active() const { return condition_ != elseFlag_; }
    void Reset()        { condition_ = true; elseFlag_ = false; }

private:
    bool condition_ = true;
    bool elseFlag_  = false;
};

// The test of "#if" and "#elif": the word after the directive.
bool preprocessorTest(const CConsoleArgs& line);
