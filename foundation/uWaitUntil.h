#pragma once
// The one place where code waits for work that reports through the event loop (a digest or
// listing job committing its results by signal). Tests and benchmarks use it to wait for a
// document or view to settle; program code never waits this way.
#include <functional>

// Runs the calling thread's event loop until done() is true or timeoutMs has passed; returns
// done() at the end. done() is checked before waiting and every few milliseconds.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
