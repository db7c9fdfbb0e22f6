#pragma once
// Where the memory self-test's failure report goes.
//
// The first failed pass of the memory self-test (tavoStressTest.h) is
// reported once, as the "hwFailure" request to the backend; the backend's
// answer calls `memoryStressFailureAnswered`, which ends the program. The
// self-test does not know the backend: it hands its report text to the sink
// installed here, which the game installs at start-up. The text lives until
// the answer arrives.
//
// Without an installed sink the report is dropped and, as with a backend
// that never answers, play goes on.
//
// Main thread only.

class IStressReportSink {
public:
    virtual ~IStressReportSink() = default;
    virtual void Send(const char* /*report*/) {}
};

void               installStressReportSink(IStressReportSink* sink);   // null: none
IStressReportSink& stressReportSink();
