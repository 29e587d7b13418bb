/*
 * Turns the state, the kept fits and the graph view into one JSON text and back. session_text
 * embeds the parameter file's text as a string and puts curves, fits and choices beside it.
 * read_session checks format and version, loads the parameters into a copy of the state, lets
 * read_contents add the rest, and only then overwrites the caller's state. A missing or mistyped
 * field met while filling the copy throws, and a single handler turns that into the "is damaged"
 * error.
 */
#include "commands/session_file.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "commands/session_fit_json.h"
#include "io/param_file.h"

namespace kv {
namespace {

using nlohmann::json;

// Model names by model code (1..4).
constexpr const char* kSessionModelNames[] = {"woodhull", "barrier", "pnp", "ghk"};
// Measured-curve kinds by their store code (1..5).
constexpr const char* kSessionCurveKinds[] = {"wood", "mvpa", "flux3", "flux4", "multwood"};

// Copies only the n points in use; n must lie between 0 and the array's size, as it is not checked
// here.
std::vector<double> store_column(const DataArray& values, int n) {
  return {values.begin(), values.begin() + n};
}
// The size is tested before anything is written, so a long column cannot run past the array.
// Entries beyond the values read keep what the store had.
void fill_column(DataArray& values, const json& j) {
  const auto read = j.get<std::vector<double>>();
  if (read.size() > values.size()) throw std::out_of_range("a curve holds too many points");
  for (std::size_t i = 0; i < read.size(); ++i) values[i] = static_cast<float>(read[i]);
}

// The columns a curve of its kind holds, by their names in the file.
struct CurveColumn {
  const char* name;
  // A pointer to member lets one loop handle every column, when writing as well as when reading.
  DataArray MeasuredStore::*values;
};
// Writer and reader both walk this table. The reader requires each name, so adding or renaming an
// entry makes files written before unreadable.
constexpr CurveColumn kColumns[] = {
    {"voltage_mV", &MeasuredStore::data_voltage},
    {"current_pA", &MeasuredStore::data_current},
    {"current_sd_pA", &MeasuredStore::data_current_sd},
    {"blocked_current_pA", &MeasuredStore::data_blocked_current},
    {"blocked_current_sd_pA", &MeasuredStore::data_blocked_current_sd},
    {"flux1_1e6_per_s", &MeasuredStore::data_flux1},
    {"flux2_1e6_per_s", &MeasuredStore::data_flux2},
    {"flux3_1e6_per_s", &MeasuredStore::data_flux3},
    {"internal_conc_M", &MeasuredStore::data_conc_internal},
    {"external_conc_M", &MeasuredStore::data_conc_external},
};

// RAWDATATYPE must be 1 to 5 here, since it is used as an index after subtracting 1: code 3 gives
// index 2, "flux3".
json session_curve_json(int list, const MeasuredStore& c) {
  json j = {{"list", list},
            {"file", c.data_filename.str()},
            {"kind", kSessionCurveKinds[c.RAWDATATYPE - 1]},
            {"has_sd", c.RAWDATASD != 0}};
  // Every column is kept: a curve read back is the same store, point for point.
  for (const CurveColumn& col : kColumns) j[col.name] = store_column(c.*col.values, c.num_data_points);
  return j;
}

std::pair<int, MeasuredStore> session_curve_of(const json& j) {
  MeasuredStore c;
  const int list = j.at("list").get<int>();
  if (list < 1 || list > kNumParamLists) throw std::out_of_range("a curve of no list 1 to 9");
  const std::string kind = j.at("kind").get<std::string>();
  for (std::size_t i = 0; i < std::size(kSessionCurveKinds); ++i) {
    // The reverse of the writer's lookup: "flux3" at index 2 gives code 3. Without a match the
    // type stays as a new store has it, which the test after the loop takes for RAW_NONE.
    if (kind == kSessionCurveKinds[i]) c.RAWDATATYPE = static_cast<std::uint8_t>(i + 1);
  }
  if (c.RAWDATATYPE == RAW_NONE) throw std::invalid_argument("a curve of unknown kind " + kind);
  c.data_filename = j.at("file").get<std::string>();
  c.RAWDATASD = j.at("has_sd").get<bool>() ? 1 : 0;
  c.RAWDATAIV = 1;
  for (const CurveColumn& col : kColumns) fill_column(c.*col.values, j.at(col.name));
  // The voltage column sets the number of points; fill_column has already refused one that is too
  // long for the store.
  c.num_data_points = static_cast<int>(j.at("voltage_mV").size());
  return {list, c};
}

std::optional<ViewRange> view_of(const json& j) {
  if (j.is_null()) return std::nullopt;
  return ViewRange{j.at("x").at(0).get<double>(), j.at("x").at(1).get<double>(),
                   j.at("y").at(0).get<double>(), j.at("y").at(1).get<double>()};
}

// The parts of the file beside the parameters, read into `state` and `read`.
void read_contents(const json& doc, ModelState& state, SessionRead& read) {
  const std::string model = doc.at("model").get<std::string>();
  // Model codes start at 1, so 0 can stand for "no name matched".
  int code = 0;
  for (std::size_t i = 0; i < std::size(kSessionModelNames); ++i) {
    if (model == kSessionModelNames[i]) code = static_cast<int>(i) + 1;
  }
  if (code == 0) throw std::invalid_argument("an unknown model " + model);
  state.active_model = model_from_code(code);
  const int shown = doc.at("shown_list").get<int>();
  if (shown < 1 || shown > kNumParamLists) throw std::out_of_range("no list 1 to 9 is shown");
  state.current_parameter = shown;

  // The cast reaches only the MeasuredStore part of the state, so the parameters loaded just
  // before survive. Together with dropping the parked curves, this keeps the program's current
  // curves, present in the copy, from mixing with the session's.
  static_cast<MeasuredStore&>(state) = MeasuredStore{};
  drop_parked_curves(state);
  state.measured_list = shown;
  for (const json& j : doc.at("measured_curves")) {
    auto [list, curve] = session_curve_of(j);
    // The shown list's curve lives in the state itself and the others are parked under their list
    // number. With list 2 shown and curves for 1, 2 and 5, curve 2 goes into the state and 1 and 5
    // are parked. A second entry for the same list replaces the first.
    if (list == shown) {
      static_cast<MeasuredStore&>(state) = curve;
    } else {
      state.parked_curves[static_cast<std::size_t>(list)] =
          std::make_shared<const MeasuredStore>(curve);
    }
  }
  for (const json& j : doc.at("fits")) {
    std::string error;
    auto fit = kept_fit_from_json(j, error);
    if (!fit) throw std::invalid_argument(error);
    // std::move is only a cast here, so fit->model is still intact when it picks the slot. A later
    // fit of the same model replaces an earlier one.
    read.fits.of(fit->model) = std::move(*fit);
  }
  read.fits.model_fit_panel =
      doc.at("fit_panel").get<std::string>() == "pnp" ? FitModel::Pnp : FitModel::Barrier;
  read.view = view_of(doc.at("view"));
}

}  // namespace

std::string session_text(const ModelState& s, const KeptFits& fits,
                         const std::optional<ViewRange>& view) {
  json curves = json::array();
  for (int k : lists_with_curves(s)) curves.push_back(session_curve_json(k, *list_curve(s, k)));
  json kept = json::array();
  // The loop variable points to an optional: one star reaches the optional to test it, two stars
  // reach the fit.
  for (const auto* fit : {&fits.barrier, &fits.pnp}) {
    if (*fit) kept.push_back(kept_fit_json(**fit));
  }
  json doc = {{"format", kSessionFormat},
              {"version", kSessionVersion},
              {"parameter_file", s.paramfilename.str()},
              {"parameters", parameter_file_text(s)},
              {"model", kSessionModelNames[model_code(s.active_model) - 1]},
              {"shown_list", s.current_parameter},
              {"measured_curves", curves},
              {"fits", kept},
              {"fit_panel", fits.model_fit_panel == FitModel::Pnp ? "pnp" : "barrier"},
              {"view", view ? json{{"x", {view->x_low, view->x_high}},
                                   {"y", {view->y_low, view->y_high}}}
                            : json(nullptr)}};
  return doc.dump(1) + "\n";
}

SessionRead read_session(std::string_view text, const std::string& path, ModelState& state) {
  SessionRead read;
  const json doc = json::parse(text, nullptr, false);
  // The order of the tests matters: value() throws on anything but an object. The parse call
  // itself reports bad text as a discarded value instead of throwing.
  if (doc.is_discarded() || !doc.is_object() || doc.value("format", "") != kSessionFormat) {
    read.error = "\"" + path + "\" is not a session file";
    return read;
  }
  // A missing version reads as 0 and is refused below.
  const int version = doc.value("version", 0);
  if (version < 1 || version > kSessionVersion) {
    read.error = "\"" + path + "\" is a session file of version " + std::to_string(version) +
                 "; this program reads versions 1 to " + std::to_string(kSessionVersion);
    return read;
  }
  // All reading goes into this copy, so a failure halfway leaves the caller's state alone.
  // Whatever the file does not set keeps its current value.
  auto next = std::make_unique<ModelState>(state);
  try {
    const std::string name = doc.at("parameter_file").get<std::string>();
    const ParamFileRead params =
        load_param_text(*next, doc.at("parameters").get<std::string>(), name);
    read.messages = params.messages;
    if (!params.is_read) {
      read.error = "the parameters in \"" + path + "\" cannot be read: " + params.reason;
      return read;
    }
    // Runs after the parameters are loaded, so the model, shown list and curves named in the
    // session have the last word.
    read_contents(doc, *next, read);
  } catch (const std::exception& e) {
    // Some fits may already be in `read` by now, so a caller must test `error` before using the
    // rest.
    read.error = "\"" + path + "\" is damaged: " + e.what();
    return read;
  }
  state = std::move(*next);
  return read;
}

}  // namespace kv
