// The barrier solver's files: reading thedat.dat, icons.dat and oithe.dat from the working
// directory, computing the curve, and writing othe1.dat; run_s3noftv2 is the whole program.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "barrier_model/barrier_model.h"

namespace kv::barrier {

inline constexpr const char* kVoltageFile = "thedat.dat";
inline constexpr const char* kConstantsFile = "icons.dat";
inline constexpr const char* kConcentrationFile = "oithe.dat";
inline constexpr const char* kResultFile = "othe1.dat";

// What is wrong with the input: the file, its line (0 when the file as a whole is at fault)
// and the fault in words.
struct InputFault {
  std::string file;
  int line = 0;
  std::string what;
  std::string message() const;  // "thedat.dat line 3: field 2 is not a number: \"x\""
};

struct InputReading {
  std::optional<BarrierInput> input;  // set when the three files could be read
  InputFault fault;                   // why not, otherwise
  std::vector<std::string> warnings;  // oithe.dat disagreeing with thedat.dat
};

// The input's points are those icons.dat announces, in the order of thedat.dat.
InputReading read_barrier_input(const std::filesystem::path& directory);
// The same reading of the contents of icons.dat, thedat.dat and oithe.dat already in memory.
InputReading read_barrier_texts(std::string_view constants, std::string_view voltages,
                                std::string_view concentrations);

// The curve of the barrier model library, its fault naming the line of thedat.dat.
struct Curve {
  std::vector<CurvePoint> points;
  std::optional<InputFault> fault;  // a point without a finite result
};

Curve compute_curve(const BarrierInput& input);

// One data line of othe1.dat: voltage (mV), site occupancy, net current, ion-1 current and
// ion-2 current (pA), each as %e writes it; at most 75 characters with the newline.
std::string format_result_line(const CurvePoint& point);

// Writes othe1.dat under a temporary name and renames it, so that a reader never finds a
// partial file. Returns the reason on failure, an empty text on success.
std::string write_results(const std::filesystem::path& directory, const Curve& curve);

// The program: removes an old othe1.dat, reads the inputs, computes every point, then writes
// othe1.dat. Diagnostics go to err; returns the exit status (0 on success).
int run_s3noftv2(const std::filesystem::path& directory, std::ostream& err);

}  // namespace kv::barrier
