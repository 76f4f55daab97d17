// Machine cycles as time a student can read: the 8051 takes 12 clock
// periods of its crystal for each machine cycle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ktx::isa {

// The KTX-5170's crystal, in hertz.
constexpr uint64_t kKitCrystalHz = 11'059'200;

// Clock periods in one machine cycle.
constexpr uint64_t kClocksPerCycle = 12;

// The time of `cycles` machine cycles at `crystalHz`, in Portuguese with a
// decimal comma, rounded to the last digit shown: below 1 ms in µs with
// three decimals ("1,085 µs"), below 1 s in ms with three ("500,000 ms"),
// then in s with six ("2,000000 s"). A crystal of 0 Hz gives "-".
std::string formatMachineTime(uint64_t cycles, uint64_t crystalHz);

// A crystal frequency as "11,0592 MHz" or "12 MHz" (MHz with up to six
// decimals, trailing zeros dropped).
std::string formatCrystal(uint64_t crystalHz);

// A crystal typed in MHz ("11,0592", "11.0592", "12"): its frequency in
// hertz, or nothing when the text is not a frequency from 1 Hz to 100 MHz
// with at most six decimals.
std::optional<uint64_t> parseCrystalMHz(const std::string& text);

}  // namespace ktx::isa
