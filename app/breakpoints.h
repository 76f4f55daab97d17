// The breakpoint table, as the shell names it. The table and its rules live
// with the link (breakpoints.h there); the execution commands own the one
// instance.
#pragma once

#include "../link/breakpoints.h"

namespace ktx::app {

using BreakPoints = link::BreakPoints;

}  // namespace ktx::app
