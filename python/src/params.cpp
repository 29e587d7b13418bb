/*
 * Gives Python dictionary-like access to the model state and its numbered parameter lists. Two
 * tables pair each key with a pointer to a member, and get_value and set_value use them to convert
 * by the member's type. A value set from Python is checked against the file's range and the rule
 * for a run; one restored from a pickle skips the second check. A list view works on the same
 * state as its Params, so changes through either show in both, while copy and state_of give a
 * separate state. Saving checks the whole state before the file is written.
 */
#include "params.h"

#include <fmt/format.h>
#include <pybind11/stl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "arguments.h"
#include "errors.h"
#include "mixture_binding.h"
#include "io/param_file.h"
#include "io/text_file.h"
#include "io/value_rules.h"
#include "model_fit/fit_variables.h"
#include "state/codes.h"

namespace kv::py {
namespace {

namespace pyb = pybind11;

// A value of the model state or of a parameter list, by the name it has in the parameter file's
// layout and in the program.
// `name` is the key Python shows; `file_key`, when the parameter file calls it otherwise, is
// accepted too.
template <class Owner>
struct Field {
  // The name is also used in error messages and as the key in a pickle, so renaming one breaks
  // older pickles.
  const char* name;
  // The type of the member selects the conversion and the checks: number, whole number or text.
  std::variant<double Owner::*, std::int32_t Owner::*, NameText Owner::*> member;
  const char* file_key = nullptr;
};

// The key is made from the member's own name, so the two cannot drift apart.
#define KV_FIELD(owner, name) \
  Field<owner> { #name, &owner::name }
// A field whose parameter-file name differs from its name in the program.
#define KV_FILE_FIELD(owner, file_name, name) \
  Field<owner> { #name, &owner::name, file_name }

// The table is built on the first call and never changed, so pointers that lookup returns into it
// stay valid. Its order is the order of keys() and of iteration.
const std::vector<Field<ModelState>>& state_fields() {
  using S = ModelState;
  static const std::vector<Field<S>> fields = {
      KV_FIELD(S, woodhull_zdelta_min),
      KV_FIELD(S, woodhull_zdelta_max),
      KV_FIELD(S, woodhull_z_min),
      KV_FIELD(S, woodhull_z_max),
      KV_FIELD(S, woodhull_delta_min),
      KV_FIELD(S, woodhull_delta_max),
      KV_FIELD(S, woodhull_kdzero_min),
      KV_FIELD(S, woodhull_kdzero_max),
      KV_FIELD(S, woodhull_kdzero2_min),
      KV_FIELD(S, woodhull_kdzero2_max),
      KV_FIELD(S, woodhull_scale_min),
      KV_FIELD(S, woodhull_scale_max),
      KV_FIELD(S, step_baseline),
      KV_FIELD(S, step_startx1),
      KV_FIELD(S, step_endx1),
      KV_FIELD(S, step_height1),
      KV_FIELD(S, step_startx2),
      KV_FIELD(S, step_endx2),
      KV_FIELD(S, step_height2),
      KV_FIELD(S, step_startx3),
      KV_FIELD(S, step_endx3),
      KV_FIELD(S, step_height3),
      KV_FIELD(S, GHK_ion1_name),
      KV_FIELD(S, GHK_ion1_valence),
      KV_FIELD(S, GHK_ion1_permeability),
      KV_FIELD(S, GHK_ion1_internal_conc),
      KV_FIELD(S, GHK_ion1_external_conc),
      KV_FIELD(S, GHK_ion2_name),
      KV_FIELD(S, GHK_ion2_valence),
      KV_FIELD(S, GHK_ion2_permeability),
      KV_FIELD(S, GHK_ion2_internal_conc),
      KV_FIELD(S, GHK_ion2_external_conc),
      KV_FIELD(S, GHK_ion3_name),
      KV_FIELD(S, GHK_ion3_valence),
      KV_FIELD(S, GHK_ion3_permeability),
      KV_FIELD(S, GHK_ion3_internal_conc),
      KV_FIELD(S, GHK_ion3_external_conc),
      KV_FIELD(S, GHK_num_channels),
      KV_FIELD(S, woodhull_permeant_ion_name),
      KV_FIELD(S, woodhull_block_ion_name),
      KV_FIELD(S, woodhull_z),
      KV_FIELD(S, woodhull_delta),
      KV_FIELD(S, kdzero),
      KV_FIELD(S, kdzero2),
      KV_FIELD(S, woodhull_num_channels),
      KV_FIELD(S, woodhull_internal_conc),
      KV_FIELD(S, woodhull_external_conc),
      Field<S>{"block_side", &S::woodhull_internal_external, "woodhull_internal_external"},
      KV_FIELD(S, woodhull_internal_permeant_conc),
      KV_FIELD(S, woodhull_external_permeant_conc),
      KV_FIELD(S, woodhull_barrier_ga1),
      KV_FIELD(S, woodhull_barrier_ga2),
      KV_FIELD(S, woodhull_barrier_ga3),
      KV_FIELD(S, woodhull_barrier_dd2),
      KV_FIELD(S, woodhull_barrier_dd3),
      KV_FIELD(S, woodhull_barrier_dd4),
      KV_FIELD(S, ion1_name),
      KV_FIELD(S, ion2_name),
      KV_FIELD(S, ion3_name),
      KV_FIELD(S, barrier_ga1),
      KV_FIELD(S, barrier_ga2),
      KV_FIELD(S, barrier_ga3),
      KV_FIELD(S, barrier_gb1),
      KV_FIELD(S, barrier_gb2),
      KV_FIELD(S, barrier_gb3),
      KV_FIELD(S, barrier_dd2),
      KV_FIELD(S, barrier_dd3),
      KV_FIELD(S, barrier_dd4),
      KV_FIELD(S, barrier_valence1),
      KV_FIELD(S, barrier_valence2),
      KV_FIELD(S, barrier_valence3),
  };
  return fields;
}

// The same scheme for one parameter list: "pnp_real1" and "cation_diffusion_cm2_s" reach the same
// member, but only the second is listed as a key. The use flag and the species table are not
// members of this table and are handled separately wherever a list is read, changed or pickled.
const std::vector<Field<ParamList>>& list_fields() {
  using L = ParamList;
  static const std::vector<Field<L>> fields = {
      KV_FILE_FIELD(L, "pnp_int1", grid_intervals),
      KV_FIELD(L, pore_radius),
      KV_FIELD(L, pore_length),
      KV_FILE_FIELD(L, "pnp_real1", cation_diffusion_cm2_s),
      KV_FILE_FIELD(L, "pnp_real2", anion_diffusion_cm2_s),
      KV_FILE_FIELD(L, "pnp_real3", relative_permittivity),
      KV_FILE_FIELD(L, "pnp_real4", temperature_K),
      KV_FIELD(L, ion1_internal_conc),
      KV_FIELD(L, ion2_internal_conc),
      KV_FIELD(L, ion1_external_conc),
      KV_FIELD(L, ion2_external_conc),
      KV_FIELD(L, initial_voltage),
      KV_FIELD(L, final_voltage),
      KV_FIELD(L, voltage_step),
      KV_FILE_FIELD(L, "pnp_real5", newton_tolerance),
      KV_FILE_FIELD(L, "pnp_int2", max_newton_iterations),
      KV_FIELD(L, num_charge_points),
      KV_FIELD(L, charge_file),
      KV_FIELD(L, fit_iv_file),
      KV_FIELD(L, iv_result_name),
      KV_FIELD(L, px_result_name),
      KV_FIELD(L, cx_result_name),
  };
  return fields;
}

#undef KV_FIELD
#undef KV_FILE_FIELD

// The use flag of a list is kept beside the lists in the state, under this name.
constexpr const char* kUseName = "use";
// The one whole-number field that Python sees as a word. get_value and set_value recognise it by
// this text, so it must equal the name in the table of state fields.
constexpr const char* kBlockSide = "block_side";

// Finds a field by either of its names and returns null for an unknown one, which lets the
// __contains__ methods ask without an exception.
template <class Owner>
const Field<Owner>* lookup(const std::vector<Field<Owner>>& fields, const std::string& name) {
  for (const auto& f : fields) {
    if (name == f.name || (f.file_key != nullptr && name == f.file_key)) return &f;
  }
  return nullptr;
}

// The form for reading and writing, where an unknown name must end as a Python KeyError.
template <class Owner>
const Field<Owner>& find_field(const std::vector<Field<Owner>>& fields, const std::string& name) {
  if (const Field<Owner>* f = lookup(fields, name)) return *f;
  throw pyb::key_error("no parameter named '" + name + "'");
}

std::string key_of(const pyb::handle key) { return text_argument(key, "a parameter name"); }

// Used in both directions, from code to word and back, and by state_refusal to tell whether a
// stored code is one of the three.
constexpr std::array<std::pair<int, const char*>, 3> kBlockSides = {
    {{INTERNAL_BLOCK, "internal"}, {EXTERNAL_BLOCK, "external"}, {PERMEANT_BLOCK, "permeant"}}};

// A code outside the table is shown as "unknown", a word that block_code does not accept back.
const char* block_word(int code) {
  for (const auto& [value, word] : kBlockSides) {
    if (value == code) return word;
  }
  return "unknown";
}

// Takes the word or the code itself. Text and numbers that match no side both fall through to the
// one error at the end, and the comparison is made in long long, so a large number cannot wrap
// round to a valid code.
int block_code(const pyb::handle value) {
  if (PyUnicode_Check(value.ptr())) {
    const std::string word = value.cast<std::string>();
    for (const auto& [code, name] : kBlockSides) {
      if (word == name) return code;
    }
  } else {
    const long long code = whole_argument(value, kBlockSide);
    for (const auto& side : kBlockSides) {
      if (code == side.first) return side.first;
    }
  }
  throw Usage(std::string(kBlockSide) + " is 'internal', 'external' or 'permeant', not " +
              pyb::repr(value).cast<std::string>());
}

// Why a parameter file could not hold `value` in the field; nothing when it could.
template <class Owner>
std::optional<std::string> file_refusal(const Field<Owner>& field, double value) {
  // NaN would pass both range comparisons below, as each is false for it, so it has to be refused
  // first.
  if (!std::isfinite(value)) return std::string(field.name) + " takes a finite number";
  // The range may be filed under either name. A null file_key, an unknown key or a rule without a
  // file range is skipped, so a field with no range accepts every finite number.
  for (const char* key : {field.file_key, field.name}) {
    const ValueRule* rule = key != nullptr ? value_rule(key) : nullptr;
    if (rule == nullptr || !rule->file_range) continue;
    if (value < rule->file_range->low || value > rule->file_range->high) {
      return fmt::format("{} takes {:g} to {:g} (what a parameter file holds), not {:g}",
                         field.name, rule->file_range->low, rule->file_range->high, value);
    }
  }
  return std::nullopt;
}

// Visits the member pointer, so the branch is chosen at compile time for each type and the result
// is a new Python object, not a view into the state.
template <class Owner>
pyb::object get_value(const Owner& owner, const Field<Owner>& field) {
  return std::visit(
      [&owner, &field](auto member) -> pyb::object {
        const auto& value = owner.*member;
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, NameText>) {
          return decoded(value.str());
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          // The type alone cannot tell the block side from the other whole numbers, so it is
          // picked out by name.
          if (std::string_view(field.name) == kBlockSide) return pyb::str(block_word(value));
          return pyb::int_(value);
        } else {
          return pyb::float_(value);
        }
      },
      field.member);
}

// A value set from Python meets the rule a run applies to its field (the one sentence every
// front end gives); values restored from a pickle need only be what a parameter file holds, as
// a file read may hold values no run takes (an unused list's zeros).
template <class Owner>
std::optional<std::string> run_rule_refusal(const Field<Owner>& field, double value, bool strict) {
  if (!strict) return std::nullopt;
  // Rules for a run are looked up by the name in the parameter file, where the field has one.
  const std::string key = field.file_key != nullptr ? field.file_key : field.name;
  // A refusal that opens with the file's name is reworded: for temperature_K, a sentence beginning
  // "pnp_real4" comes back beginning "temperature_K".
  auto refusal = value_refusal(key, value);
  // The sentence names the field as Python does.
  if (refusal && refusal->rfind(key, 0) == 0) refusal->replace(0, key.size(), field.name);
  return refusal;
}

// Converts and checks the value first and assigns last, so a refused value leaves the field as it
// was. With strict false the rule for a run is skipped, but type, file range and the one-line rule
// for text still apply.
template <class Owner>
void set_value(Owner& owner, const Field<Owner>& field, const pyb::handle value,
               bool strict = true) {
  std::visit(
      [&](auto member) {
        auto& target = owner.*member;
        using T = std::decay_t<decltype(target)>;
        if constexpr (std::is_same_v<T, NameText>) {
          const std::string text = text_argument(value, field.name);
          if (text.find_first_of("\r\n") != std::string::npos) {
            throw Usage(std::string(field.name) + " takes one line of text");
          }
          target = text;
        } else if constexpr (std::is_same_v<T, double>) {
          const double number = number_argument(value, field.name);
          if (auto refusal = file_refusal(field, number)) throw Usage(*refusal);
          if (auto refusal = run_rule_refusal(field, number, strict)) throw Usage(*refusal);
          target = number;
        } else if (std::string_view(field.name) == kBlockSide) {
          // The file and run checks are not needed here, as block_code returns only one of the
          // three known codes.
          target = block_code(value);
        } else {
          const long long whole = whole_argument(value, field.name);
          // Tested in long long, before the cast to 32 bits could change the number.
          if (whole < INT32_MIN || whole > INT32_MAX) {
            throw Usage(std::string(field.name) + " takes a whole number of 32 bits");
          }
          // A double holds every 32-bit whole number exactly, so the two checks see the value that
          // is stored.
          const auto number = static_cast<double>(whole);
          if (auto refusal = file_refusal(field, number)) throw Usage(*refusal);
          if (auto refusal = run_rule_refusal(field, number, strict)) throw Usage(*refusal);
          target = static_cast<std::int32_t>(whole);
        }
      },
      field.member);
}

// The first value of the state a parameter file could not hold, described.
std::optional<std::string> state_refusal(const ModelState& s) {
  // A generic lambda, because the state and a parameter list are different owner types with their
  // own tables. It stops at the first refusal, so the message names one field only.
  auto check = [](const auto& owner, const auto& fields) -> std::optional<std::string> {
    for (const auto& f : fields) {
      std::optional<std::string> refusal;
      std::visit(
          [&](auto member) {
            using T = std::decay_t<decltype(owner.*member)>;
            // Text fields are passed over; only numbers have a range to meet.
            if constexpr (!std::is_same_v<T, NameText>) {
              refusal = file_refusal(f, static_cast<double>(owner.*member));
            }
          },
          f.member);
      if (refusal) return refusal;
    }
    return std::nullopt;
  };
  if (auto refusal = check(s, state_fields())) return refusal;
  // Lists are numbered from 1, and the number goes before the sentence, as in "list 2: ...", since
  // the same field exists in each list.
  for (int k = 1; k <= kNumParamLists; ++k) {
    if (auto refusal = check(s.list(k), list_fields())) return "list " + std::to_string(k) + ": " + *refusal;
  }
  // Limits are not in the field tables, so they are checked here, and only for being finite.
  for (const LimitTable* table : {&s.fitlimits_barrier, &s.fitlimits_pnp}) {
    for (const auto& [low, high] : *table) {
      if (!std::isfinite(low) || !std::isfinite(high)) return std::string("a fit limit is not finite");
    }
  }
  // The range check above knows nothing of the three codes, so the side is compared with the table
  // itself.
  const bool is_side = std::any_of(kBlockSides.begin(), kBlockSides.end(), [&s](const auto& side) {
    return side.first == s.woodhull_internal_external;
  });
  if (!is_side) return std::string(kBlockSide) + " is not a block side";
  return std::nullopt;
}

// Gives the program's names in table order. The file's names are accepted as keys but not listed.
template <class Owner>
pyb::list names_of(const std::vector<Field<Owner>>& fields) {
  pyb::list names;
  for (const auto& f : fields) names.append(f.name);
  return names;
}

// The two accepted words are also the endings of the "limits_" keys that a pickle uses.
FitModel limit_model(const std::string& name) {
  if (name == "barrier") return FitModel::Barrier;
  if (name == "pnp") return FitModel::Pnp;
  throw Usage("fit limits are those of the barrier or the pnp fit, not '" + name + "'");
}

// Limits are read by a variable's position in fit_variables and returned under its name as (low,
// high) tuples, the form restore_values takes back.
pyb::dict limits_of(const ModelState& s, const std::string& model_name) {
  const FitModel model = limit_model(model_name);
  pyb::dict limits;
  const auto variables = fit_variables(model);
  for (std::size_t i = 0; i < variables.size(); ++i) {
    const auto [low, high] = fit_variable_limits(s, model, static_cast<int>(i));
    limits[pyb::str(std::string(variables[i].name))] = pyb::make_tuple(low, high);
  }
  return limits;
}

// Both numbers are converted before the table is touched, so a refused high does not leave a new
// low behind.
void set_limit(ModelState& s, const std::string& model_name, const std::string& name,
               const pyb::handle low_arg, const pyb::handle high_arg) {
  const FitModel model = limit_model(model_name);
  const auto index = fit_variable_index(model, name);
  if (!index) throw pyb::key_error("the " + model_name + " fit has no variable '" + name + "'");
  const double low = number_argument(low_arg, "low");
  const double high = number_argument(high_arg, "high");
  LimitTable& table = model == FitModel::Pnp ? s.fitlimits_pnp : s.fitlimits_barrier;
  // The variable's position in its model and its row in the limit table are two different numbers,
  // so the row is taken from the variable's own entry.
  const int row = fit_variables(model)[static_cast<std::size_t>(*index)].limit_row;
  table[static_cast<std::size_t>(row)] = {low, high};
}

// Everything a parameter file holds, exactly, for pickling (the file's text rounds numbers).
pyb::dict state_values(const ModelState& s) {
  pyb::dict values;
  // Keys and order come from the same table that restore_values walks, so a field added to the
  // table is pickled and restored without further code.
  for (const auto& f : state_fields()) values[f.name] = get_value(s, f);
  pyb::list lists;
  for (int k = 1; k <= kNumParamLists; ++k) {
    pyb::dict list;
    for (const auto& f : list_fields()) list[f.name] = get_value(s.list(k), f);
    // The flag is stored as its raw number, not as True or False; use_paramlist is indexed by the
    // list number itself, from 1.
    list[kUseName] = s.use_paramlist[static_cast<std::size_t>(k)];
    list["species"] = species_of(s.list(k));
    lists.append(list);
  }
  values["lists"] = lists;
  values["limits_barrier"] = limits_of(s, "barrier");
  values["limits_pnp"] = limits_of(s, "pnp");
  // Stored as bytes so that a file name that is not valid UTF-8 survives the pickle.
  values["paramfilename"] = pyb::bytes(s.paramfilename.str());
  values["current_parameter"] = s.current_parameter;
  return values;
}

// Reads back what state_values wrote. An exception can leave the state partly filled, so it should
// be given a fresh one, as the unpickling function does.
void restore_values(ModelState& s, const pyb::dict& values) {
  for (const auto& f : state_fields()) set_value(s, f, values[f.name], false);
  const auto lists = values["lists"].cast<pyb::list>();
  for (int k = 1; k <= kNumParamLists; ++k) {
    // The Python list counts from 0 and the state from 1, so list 1 is read from item 0.
    const auto list = lists[static_cast<std::size_t>(k - 1)].cast<pyb::dict>();
    for (const auto& f : list_fields()) set_value(s.list(k), f, list[f.name], false);
    s.use_paramlist[static_cast<std::size_t>(k)] = list[kUseName].cast<std::int32_t>();
    // Species may be absent, and the list then keeps those it has. When present they are set after
    // the fields, because set_species also writes the diffusion and concentration of the cation
    // and anion, and its own rules apply in full.
    if (list.contains("species")) set_species(s.list(k), list["species"].cast<pyb::list>());
  }
  for (const char* model : {"barrier", "pnp"}) {
    const auto limits = values[pyb::str(std::string("limits_") + model)].cast<pyb::dict>();
    // Each limit goes through set_limit by name, so a name that the fit does not have raises
    // KeyError.
    for (const auto& [name, pair] : limits) {
      const auto low_high = pair.cast<pyb::tuple>();
      set_limit(s, model, name.cast<std::string>(), low_high[0], low_high[1]);
    }
  }
  s.paramfilename = values["paramfilename"].cast<std::string>();
  s.current_parameter = values["current_parameter"].cast<std::int32_t>();
}

// Accepts 1 to kNumParamLists. The check must come before the number is used, as the accessors
// take it as an index.
void check_list_number(const pyb::handle number) {
  const long long k = whole_argument(number, "number");
  if (k < 1 || k > kNumParamLists) {
    throw pyb::index_error("parameter lists are numbered 1 to " + std::to_string(kNumParamLists));
  }
}

// Refuses a parameter file that would name a folder or a folder that cannot take it, as the
// file system does when a file is opened for writing.
void require_writable(const std::string& path) {
  struct stat status {};
  int error = 0;
  // stat follows symbolic links, so a link to a folder is refused as a folder too. A path that
  // does not exist yet goes on to the check of its folder.
  if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    error = EISDIR;
  } else {
    const auto slash = path.rfind('/');
    // The slash is kept, so "a/b" gives "a/" and "/b" gives "/" instead of an empty string; a bare
    // "b" gives the current folder.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    // Creating a file in a folder needs both write and search permission on it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) error = errno;
  }
  if (error == 0) return;
  errno = error;
  const pyb::str filename = path_text(path);
  // Python picks the subclass of OSError from errno, so EISDIR arrives as IsADirectoryError and
  // EACCES as PermissionError, with the file name attached.
  PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, filename.ptr());
  throw pyb::error_already_set();
}

}  // namespace

// Reads the file as text and then interprets it, with a separate message for each of the two
// failures. The state is returned only when both succeed, so a caller never sees a half-read one.
std::shared_ptr<ModelState> load_state(const std::string& path) {
  require_readable(path);
  std::string reason;
  const std::optional<std::string> content = textio::read_file(path, &reason);
  if (!content) throw Failure("cannot read the parameter file " + path + ": " + reason);
  auto state = std::make_shared<ModelState>();
  const ParamFileRead read = load_param_text(*state, *content, path);
  if (!read.is_read) throw Failure("cannot use the parameter file " + path + ": " + read.reason);
  // The current list is chosen after loading, because it depends on the use flags that the file
  // has just set.
  state->current_parameter = first_used_fitlist(*state);
  return state;
}

// Accepts a path or a Params and returns a state that belongs to the caller: a fresh one read from
// the file, or a copy, so later changes made in Python do not reach it.
std::shared_ptr<ModelState> state_of(const pybind11::object& params) {
  if (is_path(params)) return load_state(path_argument(params, "params"));
  if (!pyb::isinstance<Params>(params)) {
    throw WrongType("params takes Params or the path of a parameter file, not " +
                    pyb::str(pyb::type::handle_of(params).attr("__name__")).cast<std::string>());
  }
  return std::make_shared<ModelState>(*params.cast<const Params&>().state);
}

// Registers ParamList before Params, so the type that Params.list returns is already known to
// Python.
void bind_params(pyb::module_& m) {
  pyb::class_<ParamListView>(m, "ParamList")
      .def_readonly("number", &ParamListView::number)
      .def("__getitem__",
           [](const ParamListView& v, const pyb::handle key) -> pyb::object {
             const std::string name = key_of(key);
             // The use flag lives in the state and not in the list, so it is answered before the
             // table is searched. It reads as True for every value but 0.
             if (name == kUseName) return pyb::bool_(v.state->use_paramlist[v.number] != 0);
             return get_value(v.state->list(v.number), find_field(list_fields(), name));
           }, pyb::arg("key"))
      .def("__setitem__",
           [](ParamListView& v, const pyb::handle key, const pyb::handle value) {
             const std::string name = key_of(key);
             if (name == kUseName) {
               // Anything else, such as the text "False", has a truth value too and would silently
               // count as true.
               if (!PyBool_Check(value.ptr()) && !PyIndex_Check(value.ptr())) {
                 throw WrongType("use takes True or False");
               }
               // Normalised to 0 or 1, so assigning 5 stores 1.
               v.state->use_paramlist[v.number] = PyObject_IsTrue(value.ptr()) == 1 ? 1 : 0;
               return;
             }
             set_value(v.state->list(v.number), find_field(list_fields(), name), value);
           }, pyb::arg("key"), pyb::arg("value"))
      .def("__delitem__",
           [](ParamListView&, const pyb::handle) {
             // Defined only to give a clear TypeError-like refusal, since the set of keys is
             // fixed.
             throw WrongType("the parameters of a list cannot be removed, only changed");
           }, pyb::arg("key"))
      .def("__contains__",
           [](const ParamListView&, const pyb::handle key) {
             // The type is tested first, so a key that is not text gives False instead of an
             // exception from the cast.
             return PyUnicode_Check(key.ptr()) &&
                    (key.cast<std::string>() == kUseName ||
                     lookup(list_fields(), key.cast<std::string>()) != nullptr);
           }, pyb::arg("key"))
      .def("__len__", [](const ParamListView&) { return list_fields().size() + 1; })
      .def("__iter__",
           [](const ParamListView&) {
             // Iterates over a new list of names, so changing values during the loop does not
             // disturb it. The species are a property and not among the keys.
             pyb::list names = names_of(list_fields());
             names.append(kUseName);
             return pyb::iter(names);
           })
      .def_property(
          "species", [](const ParamListView& v) { return species_of(v.state->list(v.number)); },
          [](const ParamListView& v, const pyb::list& species) {
            // The whole table is replaced at once; editing the list of dicts that the getter
            // returned changes nothing until it is assigned.
            set_species(v.state->list(v.number), species);
          },
          "The PNP species: dicts of name, valence, diffusion_cm2_s, internal_M and external_M, "
          "the cation and anion first; assigning a list replaces them.")
      .def("keys",
           [](const ParamListView&) {
             pyb::list names = names_of(list_fields());
             names.append(kUseName);
             return names;
           })
      .def("__repr__", [](const ParamListView& v) {
        return "<kestrevane.ParamList " + std::to_string(v.number) + ">";
      });

  pyb::class_<Params>(m, "Params")
      .def(pyb::init<>())
      .def("__getitem__",
           [](const Params& p, const pyb::handle key) {
             return get_value(*p.state, find_field(state_fields(), key_of(key)));
           }, pyb::arg("key"))
      .def("__setitem__",
           [](Params& p, const pyb::handle key, const pyb::handle value) {
             // Uses the strict default, so both the file's range and the rule for a run are
             // applied.
             set_value(*p.state, find_field(state_fields(), key_of(key)), value);
           }, pyb::arg("key"), pyb::arg("value"))
      .def("__delitem__",
           [](Params&, const pyb::handle) {
             throw WrongType("parameters cannot be removed, only changed");
           }, pyb::arg("key"))
      .def("__contains__",
           [](const Params&, const pyb::handle key) {
             // A file name counts as contained as well: "woodhull_internal_external" is found
             // although keys() shows only "block_side".
             return PyUnicode_Check(key.ptr()) &&
                    lookup(state_fields(), key.cast<std::string>()) != nullptr;
           }, pyb::arg("key"))
      .def("__len__", [](const Params&) { return state_fields().size(); })
      .def("__iter__", [](const Params&) { return pyb::iter(names_of(state_fields())); })
      .def("keys", [](const Params&) { return names_of(state_fields()); })
      .def("list",
           [](const Params& p, const pyb::handle number) {
             check_list_number(number);
             // The view gets the same state pointer and not a copy, so p.list(1)["pore_radius"] =
             // x changes p itself.
             return ParamListView{p.state, number.cast<int>()};
           },
           pyb::arg("number"))
      .def("lists_in_use",
           [](const Params& p) {
             std::vector<int> used;
             for (int k = 1; k <= kNumParamLists; ++k) {
               // The flags are indexed by list number, so the result holds numbers that can be
               // passed to list() directly.
               if (p.state->use_paramlist[static_cast<std::size_t>(k)] != 0) used.push_back(k);
             }
             return used;
           })
      .def("limits",
           [](const Params& p, const pyb::handle model) {
             return limits_of(*p.state, text_argument(model, "model"));
           },
           pyb::arg("model"))
      .def("set_limits",
           [](Params& p, const pyb::handle model, const pyb::handle name, const pyb::handle low,
              const pyb::handle high) {
             set_limit(*p.state, text_argument(model, "model"), text_argument(name, "name"), low,
                       high);
           },
           pyb::arg("model"), pyb::arg("name"), pyb::arg("low"), pyb::arg("high"))
      .def("copy", [](const Params& p) { return Params{std::make_shared<ModelState>(*p.state)}; })
      .def("save",
           [](const Params& p, const pyb::handle path_arg) {
             const std::string path = path_argument(path_arg, "path");
             // Checked before the path is looked at, so an unusable value, such as a NaN limit or
             // an unknown block side, leaves an existing file untouched.
             if (auto refusal = state_refusal(*p.state)) {
               throw Usage("the parameter file would not be read back: " + *refusal);
             }
             // Raises the matching OSError for a folder or a forbidden location, while failures
             // met during the writing itself become a Failure below.
             require_writable(path);
             FileWriteOutcome written;
             {
               // Only C++ data is used while the lock is released; the outcome is kept in a
               // variable outside the scope and raised once the lock is held again.
               pyb::gil_scoped_release release;
               written = save_param_file(*p.state, path);
             }
             if (!written.is_written) throw Failure(written.error);
           },
           pyb::arg("path"))
      .def_property_readonly("path",
                             [](const Params& p) -> pyb::object {
                               const std::string path = p.state->paramfilename.str();
                               // An empty name stands for a state that has no file, which Python
                               // sees as None.
                               if (path.empty()) return pyb::none();
                               return path_text(path);
                             })
      .def(pyb::pickle([](const Params& p) { return state_values(*p.state); },
                       [](const pyb::dict& values) {
                         // Starts from the built-in values and overwrites them, so the exception
                         // from a broken pickle discards p and no Params is returned.
                         Params p;
                         restore_values(*p.state, values);
                         return p;
                       }))
      .def("__repr__", [](const Params& p) {
        const std::string path = p.state->paramfilename.str();
        // The formatting is done by Python's str.format, so the path goes in as the Python text
        // that path_text made of it.
        return pyb::str("<kestrevane.Params {}>")
            .format(path.empty() ? pyb::str("(built-in values)") : path_text(path));
      });

  m.def(
      "load_params",
      [](const pyb::handle path) { return Params{load_state(path_argument(path, "path"))}; },
      pyb::arg("path"));
}

}  // namespace kv::py
