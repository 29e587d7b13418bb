/*
 * Flattens up to three curves of the model state into a table of texts and turns such a table into
 * tab-separated text. The curves are first collected as columns, each a header, a point count and
 * a function that formats one point on demand. Those functions refer to the arrays inside the
 * state instead of copying them, so the columns must not outlive the state and stay local to the
 * call that builds the table. Only when the columns are complete is the row count known and the
 * cells filled.
 */
#include "panels/curve_table.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "formats/number_text.h"

namespace kv {
namespace {

// One column: its header and the text of its point i.
struct Column {
  std::string header;
  // Called only with an index below points; it reads the state's array at that moment.
  std::function<std::string(std::size_t)> cell;
  std::size_t points = 0;
};

// Twelve significant digits: a simulated ramp's voltages, built by adding steps, read -90 and not
// -90.00000000000001, and every digit a model can claim is kept.
std::string simulated_text(double value) {
  // The longest text, a sign, twelve digits, a point and an exponent such as e-308, takes 19
  // characters and the terminator, so 32 cannot truncate.
  char text[32];
  std::snprintf(text, sizeof text, "%.12g", value);
  return text;
}

// The voltage column comes first whatever the data kind, and a kind the switch doesn't list gets
// that column alone. A held curve with zero points still contributes its headers, but no rows.
void add_measured(const ModelState& s, std::vector<Column>& columns) {
  if (!s.RAWDATAIV) return;
  // Clamped before the cast: a count of -1 would otherwise become a huge unsigned number and the
  // rows would run past the arrays.
  const auto n = static_cast<std::size_t>(std::clamp(s.num_data_points, 0, kMaxDataPoints));
  const auto add = [&](std::string header, const DataArray& values) {
    // The capture binds to the state's array itself, not to the lambda's parameter, so it remains
    // valid after add returns.
    columns.push_back({"Measured " + std::move(header),
                       [&values](std::size_t i) { return numtext::shortest(values[i]); }, n});
  };
  add("V (mV)", s.data_voltage);
  switch (s.RAWDATATYPE) {
    case RAW_FLX3:
    case RAW_FLX4:
      add("flux 1 (million ions/s)", s.data_flux1);
      add("flux 2 (million ions/s)", s.data_flux2);
      add("flux 3 (million ions/s)", s.data_flux3);
      return;
    case RAW_MVPA:
      add("I (pA)", s.data_current);
      if (s.RAWDATASD) add("I SD (pA)", s.data_current_sd);
      return;
    case RAW_WOOD:
    case RAW_MULTWOOD:
      add("I (pA)", s.data_current);
      add("blocked I (pA)", s.data_blocked_current);
      // The blocker concentrations vary by point only in this kind's columns; they sit between the
      // currents and their SDs.
      if (s.RAWDATATYPE == RAW_MULTWOOD) {
        add("blocker inside (M)", s.data_conc_internal);
        add("blocker outside (M)", s.data_conc_external);
      }
      if (s.RAWDATASD) {
        add("I SD (pA)", s.data_current_sd);
        add("blocked I SD (pA)", s.data_blocked_current_sd);
      }
      return;
    default:
      return;
  }
}

// A simulated curve of `type` with n points: x and its value arrays.
struct SimulatedCurve {
  const char* name;
  std::uint8_t type;
  int n;
  // References into the state, so that the current and the previous curve share one routine
  // without copying their arrays.
  const SimArray &x, &current, &blocked, &flux1, &flux2, &flux3;
};

void add_simulated(const SimulatedCurve& c, std::vector<Column>& columns) {
  // Besides skipping an absent curve, this rules out negative counts, so the cast below needs only
  // an upper bound.
  if (c.type == CURVE_NONE || c.n <= 0) return;
  const auto n = static_cast<std::size_t>(std::min(c.n, kMaxSimulatedPoints));
  const auto add = [&](const char* header, const SimArray& values) {
    columns.push_back({std::string(c.name) + " " + header,
                       [&values](std::size_t i) { return simulated_text(values[i]); }, n});
  };
  add("V (mV)", c.x);
  switch (c.type) {
    case CURVE_WOODHULL:
      add("I (pA)", c.current);
      add("blocked I (pA)", c.blocked);
      return;
    case CURVE_CURRENT:
      add("I (pA)", c.current);
      return;
    case CURVE_FLUX2:
    case CURVE_FLUX3:
      add("flux 1 (million ions/s)", c.flux1);
      add("flux 2 (million ions/s)", c.flux2);
      if (c.type == CURVE_FLUX3) add("flux 3 (million ions/s)", c.flux3);
      return;
    default:
      return;
  }
}

}  // namespace

// The order of the three calls is the column order: measured, simulated, previous.
TableContent curve_table(const ModelState& s) {
  std::vector<Column> columns;
  add_measured(s, columns);
  add_simulated({"Simulated", s.DATATYPE, s.num_simulated_pts, s.x, s.current, s.blocked_current,
                 s.flux1, s.flux2, s.flux3},
                columns);
  add_simulated({"Previous", s.LASTDATATYPE, s.last_num_simulated_pts, s.last_x, s.last_current,
                 s.last_blocked_current, s.last_flux1, s.last_flux2, s.last_flux3},
                columns);

  TableContent table;
  std::size_t rows = 0;
  for (const Column& column : columns) {
    table.headers.push_back(column.header);
    rows = std::max(rows, column.points);
  }
  // The longest curve sets the height: with 10 measured and 181 simulated points there are 181
  // rows, and the measured cells are empty from row index 10 on.
  table.rows.resize(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    std::vector<std::string>& cells = table.rows[r].cells;
    cells.reserve(columns.size());
    for (const Column& column : columns) {
      // The empty text keeps later columns under their headers, and the test keeps array entries
      // beyond a curve's count out of the table.
      cells.push_back(r < column.points ? column.cell(r) : std::string());
    }
  }
  return table;
}

// Tabs go between cells only, so an empty last cell still leaves its tab and every row keeps its
// column count. A table without headers and rows gives an empty string.
std::string tab_separated(const TableContent& table) {
  std::string text;
  const auto line = [&text](const std::vector<std::string>& cells) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) text += '\t';
      text += cells[c];
    }
    text += '\n';
  };
  if (!table.headers.empty()) line(table.headers);
  for (const TableRow& row : table.rows) line(row.cells);
  return text;
}

}  // namespace kv
