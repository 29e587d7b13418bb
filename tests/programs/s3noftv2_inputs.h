// Input files of the barrier solver written the way the system writes them for one parameter
// list: the voltage ramp in thedat.dat, the profile and point count in icons.dat, and the
// concentration pairs in oithe.dat.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "test_support.h"

namespace kv::barrier::testing {

struct SystemInputs {
  double ga[3] = {8.0, -2.0, 10.0};  // kT
  double gb[3] = {500.0, -0.01, 500.0};
  double dd[3] = {0.2, 0.5, 0.8};
  double valence[3] = {1.0, 2.0, -1.0};
  double initial_V = -0.1, final_V = 0.1, step_V = 0.05;
  double ion1_external_M = 0.1, ion2_external_M = 0.0001;
  double ion1_internal_M = 0.1, ion2_internal_M = 0.0001;
};

inline std::string formatted(const char* format, auto... values) {
  char line[256];
  std::snprintf(line, sizeof line, format, values...);
  return line;
}

// Returns the number of voltage lines written to thedat.dat.
inline int write_system_inputs(const std::filesystem::path& directory, const SystemInputs& in) {
  const double o1 = in.ion1_external_M * 1000, o2 = in.ion2_external_M * 1000;  // mM
  const double i1 = in.ion1_internal_M * 1000, i2 = in.ion2_internal_M * 1000;
  std::string ramp;
  const double high = std::max(in.initial_V, in.final_V);
  double v = std::min(in.initial_V, in.final_V);
  int lines = 0;
  for (;;) {
    ramp += formatted("%lf, 0.0, %lf, %lf, %lf, %lf\n", v * 1000, o1, o2, i1, i2);
    ++lines;
    if (v >= high || lines == 500) break;
    v += std::abs(in.step_V);
  }
  kv::testing::write_file(directory / "thedat.dat", ramp);

  std::string constants;
  constants += formatted("%lf, %lf, %lf\n", in.ga[0], in.ga[1], in.ga[2]);
  constants += formatted("%lf, %lf, %lf\n", in.gb[0], in.gb[1], in.gb[2]);
  constants += formatted("%lf, %lf, %lf\n", in.dd[0], in.dd[1], in.dd[2]);
  constants += formatted("%d, %d, %d\n", static_cast<int>(in.valence[0]),
                         static_cast<int>(in.valence[1]), static_cast<int>(in.valence[2]));
  constants += "0.0, 0.0\n0.10000D+26, 0.10000D+26, 0.10000D+26, 0.10000D+26\n";
  constants += formatted("%d\n", std::min(lines, 499));
  kv::testing::write_file(directory / "icons.dat", constants);

  std::string pairs;
  for (int i = 1; i <= lines; ++i) {
    pairs += formatted("%d   1    0.00   %lf    %lf     1.0\n", i, o1, o2);
    pairs += formatted("%d   2    0.00   %lf    %lf     1.0\n", i, i1, i2);
  }
  kv::testing::write_file(directory / "oithe.dat", pairs);
  return lines;
}

// Replaces line `number` (from 1) of a text file.
inline void replace_line(const std::filesystem::path& path, int number, const std::string& text) {
  const std::string old = kv::testing::read_file(path);
  std::string updated;
  int line = 1;
  std::size_t start = 0;
  while (start < old.size()) {
    const std::size_t end = old.find('\n', start);
    updated += line == number ? text : old.substr(start, end - start);
    updated += '\n';
    start = end + 1;
    ++line;
  }
  kv::testing::write_file(path, updated);
}

}  // namespace kv::barrier::testing
