#include "params.h"

#include <pybind11/stl.h>

#include <string>
#include <variant>
#include <vector>

#include "errors.h"
#include "species_binding.h"
#include "io/param_file.h"
#include "io/text_file.h"
#include "model_fit/fit_variables.h"

namespace kv::py {
namespace {

namespace pyb = pybind11;

// A value of the model state or of a parameter list, by the name it has in the parameter file's
// layout and in the program.
template <class Owner>
struct Field {
  const char* name;
  std::variant<double Owner::*, std::int32_t Owner::*, NameText Owner::*> member;
};

#define KV_FIELD(owner, name) \
  Field<owner> { #name, &owner::name }
// A field whose parameter-file name differs from its name in the program.
#define KV_FILE_FIELD(owner, file_name, name) \
  Field<owner> { file_name, &owner::name }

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
      KV_FIELD(S, woodhull_internal_external),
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

template <class Owner>
const Field<Owner>& find_field(const std::vector<Field<Owner>>& fields, const std::string& name) {
  for (const auto& f : fields) {
    if (name == f.name) return f;
  }
  throw pyb::key_error("no parameter named '" + name + "'");
}

template <class Owner>
pyb::object get_value(const Owner& owner, const Field<Owner>& field) {
  return std::visit(
      [&owner](auto member) -> pyb::object {
        const auto& value = owner.*member;
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, NameText>) {
          return pyb::str(value.str());
        } else {
          return pyb::cast(value);
        }
      },
      field.member);
}

template <class Owner>
void set_value(Owner& owner, const Field<Owner>& field, const pyb::object& value) {
  std::visit(
      [&](auto member) {
        auto& target = owner.*member;
        using T = std::decay_t<decltype(target)>;
        if constexpr (std::is_same_v<T, NameText>) {
          target = value.cast<std::string>();
        } else if constexpr (std::is_same_v<T, double>) {
          target = value.cast<double>();
        } else {
          const double number = value.cast<double>();
          if (number != static_cast<double>(static_cast<std::int32_t>(number))) {
            throw pyb::value_error(std::string(field.name) + " takes a whole number");
          }
          target = static_cast<std::int32_t>(number);
        }
      },
      field.member);
}

template <class Owner>
pyb::list names_of(const std::vector<Field<Owner>>& fields) {
  pyb::list names;
  for (const auto& f : fields) names.append(f.name);
  return names;
}

FitModel limit_model(const std::string& name) {
  if (name == "barrier") return FitModel::Barrier;
  if (name == "pnp") return FitModel::Pnp;
  throw pyb::value_error("fit limits are those of the barrier or the pnp fit, not '" + name + "'");
}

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

void set_limit(ModelState& s, const std::string& model_name, const std::string& name, double low,
               double high) {
  const FitModel model = limit_model(model_name);
  const auto index = fit_variable_index(model, name);
  if (!index) throw pyb::key_error("the " + model_name + " fit has no variable '" + name + "'");
  LimitTable& table = model == FitModel::Pnp ? s.fitlimits_pnp : s.fitlimits_barrier;
  const int row = fit_variables(model)[static_cast<std::size_t>(*index)].limit_row;
  table[static_cast<std::size_t>(row)] = {low, high};
}

// Everything a parameter file holds, exactly, for pickling (the file's text rounds numbers).
pyb::dict state_values(const ModelState& s) {
  pyb::dict values;
  for (const auto& f : state_fields()) values[f.name] = get_value(s, f);
  pyb::list lists;
  for (int k = 1; k <= kNumParamLists; ++k) {
    pyb::dict list;
    for (const auto& f : list_fields()) list[f.name] = get_value(s.list(k), f);
    list[kUseName] = s.use_paramlist[static_cast<std::size_t>(k)];
    list["species"] = species_of(s.list(k));
    lists.append(list);
  }
  values["lists"] = lists;
  values["limits_barrier"] = limits_of(s, "barrier");
  values["limits_pnp"] = limits_of(s, "pnp");
  values["paramfilename"] = s.paramfilename.str();
  values["current_parameter"] = s.current_parameter;
  return values;
}

void restore_values(ModelState& s, const pyb::dict& values) {
  for (const auto& f : state_fields()) set_value(s, f, values[f.name]);
  const auto lists = values["lists"].cast<pyb::list>();
  for (int k = 1; k <= kNumParamLists; ++k) {
    const auto list = lists[static_cast<std::size_t>(k - 1)].cast<pyb::dict>();
    for (const auto& f : list_fields()) set_value(s.list(k), f, list[f.name]);
    s.use_paramlist[static_cast<std::size_t>(k)] = list[kUseName].cast<std::int32_t>();
    if (list.contains("species")) set_species(s.list(k), list["species"].cast<pyb::list>());
  }
  for (const char* model : {"barrier", "pnp"}) {
    const auto limits = values[pyb::str(std::string("limits_") + model)].cast<pyb::dict>();
    for (const auto& [name, pair] : limits) {
      const auto low_high = pair.cast<std::pair<double, double>>();
      set_limit(s, model, name.cast<std::string>(), low_high.first, low_high.second);
    }
  }
  s.paramfilename = values["paramfilename"].cast<std::string>();
  s.current_parameter = values["current_parameter"].cast<std::int32_t>();
}

}  // namespace

std::shared_ptr<ModelState> load_state(const std::string& path) {
  std::string reason;
  const std::optional<std::string> content = textio::read_file(path, &reason);
  if (!content) throw Failure("cannot read the parameter file " + path + ": " + reason);
  auto state = std::make_shared<ModelState>();
  const ParamFileRead read = load_param_text(*state, *content, path);
  if (!read.is_read) throw Failure("cannot use the parameter file " + path + ": " + read.reason);
  state->current_parameter = first_used_fitlist(*state);
  return state;
}

std::shared_ptr<ModelState> state_of(const pybind11::object& params) {
  namespace pyb = pybind11;
  if (pyb::isinstance<pyb::str>(params) || pyb::hasattr(params, "__fspath__")) {
    return load_state(pyb::module_::import("os").attr("fspath")(params).cast<std::string>());
  }
  return std::make_shared<ModelState>(*params.cast<const Params&>().state);
}

namespace {

void check_list_number(int k) {
  if (k < 1 || k > kNumParamLists) {
    throw pyb::index_error("parameter lists are numbered 1 to " + std::to_string(kNumParamLists));
  }
}

}  // namespace

void bind_params(pyb::module_& m) {
  pyb::class_<ParamListView>(m, "ParamList",
                             "One parameter list (1..9): its conditions, by their names.")
      .def_readonly("number", &ParamListView::number)
      .def("__getitem__",
           [](const ParamListView& v, const std::string& name) -> pyb::object {
             if (name == kUseName) return pyb::cast(v.state->use_paramlist[v.number] != 0);
             return get_value(v.state->list(v.number), find_field(list_fields(), name));
           })
      .def("__setitem__",
           [](ParamListView& v, const std::string& name, const pyb::object& value) {
             if (name == kUseName) {
               v.state->use_paramlist[v.number] = value.cast<bool>() ? 1 : 0;
               return;
             }
             set_value(v.state->list(v.number), find_field(list_fields(), name), value);
           })
      .def_property(
          "species", [](const ParamListView& v) { return species_of(v.state->list(v.number)); },
          [](const ParamListView& v, const pyb::list& species) {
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

  pyb::class_<Params>(m, "Params",
                      "The parameters of every model; Params() holds the built-in values.")
      .def(pyb::init<>())
      .def("__getitem__",
           [](const Params& p, const std::string& name) {
             return get_value(*p.state, find_field(state_fields(), name));
           })
      .def("__setitem__",
           [](Params& p, const std::string& name, const pyb::object& value) {
             set_value(*p.state, find_field(state_fields(), name), value);
           })
      .def("__contains__",
           [](const Params&, const std::string& name) {
             for (const auto& f : state_fields()) {
               if (name == f.name) return true;
             }
             return false;
           })
      .def("keys", [](const Params&) { return names_of(state_fields()); })
      .def(
          "list",
          [](const Params& p, int k) {
            check_list_number(k);
            return ParamListView{p.state, k};
          },
          pyb::arg("number"), "Parameter list `number` (1..9); changes go into these Params.")
      .def("lists_in_use",
           [](const Params& p) {
             std::vector<int> used;
             for (int k = 1; k <= kNumParamLists; ++k) {
               if (p.state->use_paramlist[static_cast<std::size_t>(k)] != 0) used.push_back(k);
             }
             return used;
           })
      .def(
          "limits",
          [](const Params& p, const std::string& model) { return limits_of(*p.state, model); },
          pyb::arg("model"), "The fit limits of the barrier or pnp fit: name -> (low, high).")
      .def(
          "set_limits",
          [](Params& p, const std::string& model, const std::string& name, double low,
             double high) { set_limit(*p.state, model, name, low, high); },
          pyb::arg("model"), pyb::arg("name"), pyb::arg("low"), pyb::arg("high"))
      .def("copy", [](const Params& p) { return Params{std::make_shared<ModelState>(*p.state)}; })
      .def(
          "save",
          [](const Params& p, const std::string& path) {
            FileWriteOutcome written;
            {
              pyb::gil_scoped_release release;
              written = save_param_file(*p.state, path);
            }
            if (!written.is_written) throw Failure(written.error);
          },
          pyb::arg("path"),
          "Writes the parameter file: the old file is replaced only by a complete new one.")
      .def_property_readonly("path", [](const Params& p) { return p.state->paramfilename.str(); })
      .def(pyb::pickle([](const Params& p) { return state_values(*p.state); },
                       [](const pyb::dict& values) {
                         Params p;
                         restore_values(*p.state, values);
                         return p;
                       }))
      .def("__repr__", [](const Params& p) {
        const std::string path = p.state->paramfilename.str();
        return "<kestrevane.Params " + (path.empty() ? std::string("(built-in values)") : path) +
               ">";
      });

  m.def(
      "load_params", [](const std::string& path) { return Params{load_state(path)}; },
      pyb::arg("path"),
      "Reads a parameter file; values beyond physical sense are refused with the line and the "
      "field named.");
}

}  // namespace kv::py
