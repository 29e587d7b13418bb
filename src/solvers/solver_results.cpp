// Result files of the solver programs read back as curves.
#include "solvers/solver_results.h"

#include <string>

#include "io/pnp_files.h"

namespace kv {

namespace {

constexpr const char* kNoBarrierResults =
    "Error opening barrier results file; barrier model may not have been run.";

// Charge of one ion of valence 1 in pC, times 1e6: pA / (z * 0.1602) = million ions/s.
constexpr double kElementaryChargeMillionIonsPerPa = 0.1602;

bool is_list_used(const ModelState& s, int k) {
  return s.use_paramlist[static_cast<std::size_t>(k)] != 0;
}

// Ion current (pA) of one channel to its flux (million ions/s).
void ion_current_to_flux(SimArray& values, int n, double valence, int ion, Messages& messages) {
  // Converts in place. With valence 2, 3.204 pA becomes 3.204 / (2 * 0.1602) = 10 million ions/s;
  // a negative current of an ion with negative valence gives a positive flux. Valence 0 is caught
  // first, as it would divide by zero.
  for (int i = 0; i < n; ++i) {
    auto& v = values[static_cast<std::size_t>(i)];
    v = valence == 0.0 ? 0.0 : v / (valence * kElementaryChargeMillionIonsPerPa);
  }
  // Outside the loop, so the user gets one line per ion rather than one per point, and none for an
  // empty curve.
  if (valence == 0.0 && n > 0) {
    messages.console(
        "Ion " + std::to_string(ion) +
        " has valence 0: its flux cannot be derived from its current and is shown as 0.\n");
  }
}

// The file of list k with this base name; nothing (and a console line when `is_reported`) when
// the base name is not a plain file name of the working directory.
std::optional<std::string> result_file(const NameText& base, std::string_view field, int k,
                                       bool is_reported, Messages& messages) {
  // The base name is checked before the file name is built from it, so a refused name never gets
  // as far as a reader.
  if (is_plain_file_name(base.view())) return pnp_result_file_name(base.view(), k);
  if (is_reported) {
    messages.console("List " + std::to_string(k) + ": " + std::string(field) +
                     " is not a plain file name of the working directory; not read.\n");
  }
  return std::nullopt;
}

// Shared loop of the PNP list readers. `base` selects which ParamList member holds the file name,
// and `read` turns that file into points or nothing. `is_reported` decides whether a failure also
// writes a console line.
template <typename Read>
ListCurvesRead read_lists(const ModelState& s, const NameText ParamList::*base,
                          std::string_view field, bool is_reported, Read read) {
  ListCurvesRead result;
  for (int k = 1; k <= kNumParamLists; ++k) {
    if (!is_list_used(s, k)) continue;
    const auto file = result_file(s.list(k).*base, field, k, is_reported, result.messages);
    std::optional<ResultPoints> points;
    if (file) points = read(*file);
    // Reached both when the name was refused and when the read failed. Testing `file` below tells
    // them apart: a refused name has already had its console line from result_file, and there is
    // no name to print.
    if (!points) {
      if (file && is_reported) result.messages.console("Error opening " + *file + " for read.\n");
      // Lists read before the failure stay in the result: if lists 1, 2 and 3 are in use and 2
      // fails, only list 1 is returned and list 3 is not tried.
      result.is_complete = false;
      return result;
    }
    // The list number travels with its points because the position does not give it: with lists 1
    // and 3 in use, list 3 sits at index 1.
    result.lists.push_back({k, std::move(*points)});
  }
  return result;
}

}  // namespace

CurveRead read_barrier_net_current() {
  CurveRead result;
  result.points = read_barrier_iv_results();
  if (!result.points) result.messages.popup("! Error", kNoBarrierResults);
  return result;
}

CurveRead read_barrier_fluxes(double valence1, double valence2) {
  CurveRead result;
  result.points = read_barrier_ion_currents();
  if (!result.points) {
    result.messages.popup("! Error", kNoBarrierResults);
    return result;
  }
  // A reference into the result, so the conversions below change the points that are returned.
  // Each ion is converted with its own valence.
  ResultPoints& p = *result.points;
  ion_current_to_flux(p.value1, p.n, valence1, 1, result.messages);
  ion_current_to_flux(p.value2, p.n, valence2, 2, result.messages);
  return result;
}

ListCurvesRead read_pnp_current_lists(const ModelState& s) {
  // Currents, fluxes and conductances all come from the file named by iv_result_name; only the
  // reader passed in differs.
  return read_lists(s, &ParamList::iv_result_name, "iv_result_name", true, read_pnp_iv_results);
}

ListCurvesRead read_pnp_flux_lists(const ModelState& s) {
  return read_lists(s, &ParamList::iv_result_name, "iv_result_name", true, read_pnp_flux_results);
}

ListCurvesRead read_pnp_conductance_lists(const ModelState& s) {
  // Passing false keeps a failure silent; the caller can still see it in is_complete.
  return read_lists(s, &ParamList::iv_result_name, "iv_result_name", false, read_pnp_conductances);
}

ListCurvesRead read_pnp_potential_lists(const ModelState& s) {
  return read_lists(s, &ParamList::px_result_name, "px_result_name", false,
                    read_pnp_potential_profile);
}

ListCurvesRead read_pnp_concentration_lists(const ModelState& s) {
  return read_lists(s, &ParamList::cx_result_name, "cx_result_name", false,
                    read_pnp_concentration_profile);
}

}  // namespace kv
