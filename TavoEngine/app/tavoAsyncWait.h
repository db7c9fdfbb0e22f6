#pragma once
// The backend log-in watcher and the async wait.
//
// Once per tick, at the end of the clock tick (core/tavoClock.h runs the
// watcher this module installs), the application watches the backend's
// log-in state (net/tavoNetServices.h) and queues the lines that follow a
// change (disconnect, log-in screen, fail dialog, clearing the async
// notice). The "timer" command stores the unpaused real time in a symbol
// and sets or clears the async wait that keeps the notice up; whether a
// wait is active (an async wait is set or a log-in is pending) is published
// to the clocks (`isAsyncWaitActive`), where the menus and the game read it.
// `resetClockForTest` resets the watcher too.
//
// Main thread only.

void netStateWatch(float step);   // the watcher, run at the end of every clock tick
