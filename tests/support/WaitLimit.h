#pragma once

// How long a test waits for work on another thread or process before it fails: a task, a child
// process, a condition polled with a QTRY_*_WITH_TIMEOUT macro. Generous, so that a loaded
// machine never fails a correct test; a passing test ends its wait as soon as the work does.
namespace Fixtures {

inline constexpr int kWaitLimitMs = 60'000;

} // namespace Fixtures
