#pragma once

namespace quorvane::app {

// Puts the floating-point unit into the state every handler runs in: extended precision (64-bit
// significand), rounding to nearest, all exceptions masked. The commission's extended arithmetic
// does not depend on it: it is integer code (calc/extended.h) and gives the same results in any
// state. The reset gives every handler the same starting state whatever the process inherited.
void ResetFloatingPointUnit() noexcept;

}  // namespace quorvane::app
