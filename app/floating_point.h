#pragma once

namespace quorvane::app {

// Puts the floating-point unit into its documented start-up state: extended precision (64-bit
// significand), rounding to nearest, all exceptions masked. The commission arithmetic does not
// depend on it: calc/extended.* does the extended-format steps in integer arithmetic. The reset
// keeps the rest of the process (the C runtime, any library) in one known state whatever the
// loader left.
void ResetFloatingPointUnit() noexcept;

}  // namespace quorvane::app
