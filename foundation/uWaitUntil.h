#pragma once
// The one place where code waits for work that reports through the event loop (digest,
// listing, thumbnail and property jobs committing their results by signal). Tests and
// benchmarks use it, through the WaitFor... helpers of the documents and views, to wait for
// them to settle; program code never waits this way.
#include <functional>

// Runs the calling thread's event loop until done() is true or timeoutMs has passed (a
// negative timeout: no limit), then delivers the events already posted, so results committed
// by queued signals have arrived. Returns done() at the end.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
