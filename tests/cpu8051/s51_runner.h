// Runs 8051 programs on s51, the simulator of the ucsim package, one step at
// a time, and reads back the registers it reports after each step.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ktx::kit::testing {

// A program for s51: the memory image from 0000h (loaded both as code and as
// external RAM, so that the two spaces that s51 keeps apart hold the same
// bytes), the internal RAM to start with, and how many steps to run.
struct S51Job {
    std::vector<uint8_t> image;
    std::array<uint8_t, 128> iram{};
    int steps = 0;
};

// The registers s51 shows after one step.
struct S51State {
    uint8_t a = 0, b = 0, psw = 0, sp = 0;
    uint16_t dptr = 0, pc = 0;
    std::array<uint8_t, 8> r{};  // R0-R7 of the bank in use
    unsigned cycles = 0;         // machine cycles of the step
};

// What s51 did with one job: the state after each step and the internal RAM
// at the end.
struct S51Run {
    std::vector<S51State> steps;
    std::array<int, 128> iram{};  // -1 where s51 printed nothing
};

// Path of the s51 program, if it is installed.
std::optional<std::string> findS51();

// Runs the jobs on s51 (split over two processes). On failure returns an
// empty vector and explains in `error`.
std::vector<S51Run> runOnS51(const std::string& s51, const std::vector<S51Job>& jobs,
                             std::string& error);

}  // namespace ktx::kit::testing
