// The table of the parameter file's lines.
#include "io/param_fields.h"

#include <cstddef>

namespace kv {
namespace {

using V = ParamFileValues;
using Access = FieldValue (*)(ParamFileValues&, int);

// The member is a template argument, so each field gets a plain function that fits `Access` and
// can stand in a constexpr table. The member's type picks the alternative of FieldValue: double,
// std::int32_t or NameText. The pointer leads into `v`, which must outlive it; the reader stores
// values through it.
template <auto member>
FieldValue at(V& v, int /*index*/) {
  return &(v.*member);
}

// The list number is the index itself, 1 to 9, with no shift; element 0 is not reached from the
// list blocks.
template <auto member>
FieldValue in_list(V& v, int list) {
  return &(v.lists[static_cast<std::size_t>(list)].*member);
}

// The flags stand in an array beside the lists, not inside ParamList, so in_list cannot reach
// them.
FieldValue use_flag(V& v, int list) { return &v.use_paramlist[static_cast<std::size_t>(list)]; }

// Rows 1.. of a limit table, each low then high.
template <LimitTable FitLimits::*table>
FieldValue limit(V& v, int index) {
  // Row 0 is skipped and two values fill each row: index 0 is the low limit of row 1, index 1 its
  // high limit, and index 5 gives row 1 + 5 / 2 = 3, column 1, the high limit of row 3.
  const auto row = static_cast<std::size_t>(1 + index / 2);
  return &(v.*table)[row][static_cast<std::size_t>(index % 2)];
}

// Passed as `ends_line`, it makes the writer put a space after the number instead of a line end.
// In a list block the reader also collects fields from one line until it meets one that ends it,
// so the last field of a shared line, and of the table, must not carry this flag.
constexpr bool kSharesLine = false;

// `value` stays null here, so code that walks the table must look at the kind before it calls
// `value`.
constexpr ParamField header(std::string_view text) { return {text, FieldKind::Header}; }
// The initializers go by position, so the 1 for `count` has to be written out to reach
// `ends_line`. Reordering the members of ParamField would break these helpers.
constexpr ParamField number(std::string_view key, Access value, bool ends_line = true) {
  return {key, FieldKind::Number, value, 1, ends_line};
}
// An integer has no choice of sharing its line, since the writer ends the line after every
// integer.
constexpr ParamField integer(std::string_view key, Access value) {
  return {key, FieldKind::Integer, value};
}
// Only the reader of the fixed part handles this kind. In a list block it would be taken for a
// number, and std::get would throw on the NameText pointer.
constexpr ParamField name(std::string_view key, Access value) {
  return {key, FieldKind::Name, value};
}
// The counterpart of `name` for list blocks, whose reader alone handles this kind. An empty name
// is written as an empty line and comes back as `fallback`: an empty charge_file is read as
// "charge".
constexpr ParamField file_name(std::string_view key, Access value, std::string_view fallback) {
  return {key, FieldKind::FileName, value, 1, true, fallback};
}

// Rows stored in the file, counted from row 1. Each takes two lines, so the tables fill 16 and 18
// lines, and the last index, 17, reaches row 9 of the barrier table.
constexpr int kPnpLimitRows = 8;
constexpr int kBarrierLimitRows = 9;

// The order of the rows is the file format. Numbers and names are written without their keys and
// read back by position, so moving, adding or dropping a row shifts every later value in existing
// files. The keys of such rows serve messages and the lookup of value rules. The tag must stay
// first, because the reader takes it from the front and starts the walk at the second row, where
// it expects a header.
constexpr ParamField kFixedPart[] = {
    {"KESTREVANE", FieldKind::Tag},
    header("[ PNP Fit limits ]"),
    {"fitlimits_pnp", FieldKind::Number, limit<&V::fitlimits_pnp>, 2 * kPnpLimitRows},
    header("[ Barrier Fit limits ]"),
    {"fitlimits_barrier", FieldKind::Number, limit<&V::fitlimits_barrier>, 2 * kBarrierLimitRows},
    header("[ Woodhull Fit limits ]"),
    number("woodhull_zdelta_min", at<&V::woodhull_zdelta_min>, kSharesLine),
    number("woodhull_zdelta_max", at<&V::woodhull_zdelta_max>),
    number("woodhull_z_min", at<&V::woodhull_z_min>, kSharesLine),
    number("woodhull_z_max", at<&V::woodhull_z_max>),
    number("woodhull_delta_min", at<&V::woodhull_delta_min>, kSharesLine),
    number("woodhull_delta_max", at<&V::woodhull_delta_max>),
    number("woodhull_kdzero_min", at<&V::woodhull_kdzero_min>, kSharesLine),
    number("woodhull_kdzero_max", at<&V::woodhull_kdzero_max>),
    number("woodhull_kdzero2_min", at<&V::woodhull_kdzero2_min>, kSharesLine),
    number("woodhull_kdzero2_max", at<&V::woodhull_kdzero2_max>),
    number("woodhull_scale_min", at<&V::woodhull_scale_min>, kSharesLine),
    number("woodhull_scale_max", at<&V::woodhull_scale_max>),
    header("[ PNP Step Values ]"),
    number("step_baseline", at<&V::step_baseline>),
    number("step_startx1", at<&V::step_startx1>, kSharesLine),
    number("step_endx1", at<&V::step_endx1>, kSharesLine),
    number("step_height1", at<&V::step_height1>),
    number("step_startx2", at<&V::step_startx2>, kSharesLine),
    number("step_endx2", at<&V::step_endx2>, kSharesLine),
    number("step_height2", at<&V::step_height2>),
    number("step_startx3", at<&V::step_startx3>, kSharesLine),
    number("step_endx3", at<&V::step_endx3>, kSharesLine),
    number("step_height3", at<&V::step_height3>),
    header("[ GHK Model Parameters ]"),
    name("GHK_ion1_name", at<&V::GHK_ion1_name>),
    number("GHK_ion1_valence", at<&V::GHK_ion1_valence>),
    number("GHK_ion1_permeability", at<&V::GHK_ion1_permeability>),
    number("GHK_ion1_internal_conc", at<&V::GHK_ion1_internal_conc>),
    number("GHK_ion1_external_conc", at<&V::GHK_ion1_external_conc>),
    name("GHK_ion2_name", at<&V::GHK_ion2_name>),
    number("GHK_ion2_valence", at<&V::GHK_ion2_valence>),
    number("GHK_ion2_permeability", at<&V::GHK_ion2_permeability>),
    number("GHK_ion2_internal_conc", at<&V::GHK_ion2_internal_conc>),
    number("GHK_ion2_external_conc", at<&V::GHK_ion2_external_conc>),
    name("GHK_ion3_name", at<&V::GHK_ion3_name>),
    number("GHK_ion3_valence", at<&V::GHK_ion3_valence>),
    number("GHK_ion3_permeability", at<&V::GHK_ion3_permeability>),
    number("GHK_ion3_internal_conc", at<&V::GHK_ion3_internal_conc>),
    number("GHK_ion3_external_conc", at<&V::GHK_ion3_external_conc>),
    number("GHK_num_channels", at<&V::GHK_num_channels>),
    header("[ Woodhull Model Parameters ]"),
    name("woodhull_permeant_ion_name", at<&V::woodhull_permeant_ion_name>),
    name("woodhull_block_ion_name", at<&V::woodhull_block_ion_name>),
    number("woodhull_z", at<&V::woodhull_z>),
    number("woodhull_delta", at<&V::woodhull_delta>),
    number("kdzero", at<&V::kdzero>, kSharesLine),
    number("kdzero2", at<&V::kdzero2>),
    number("woodhull_num_channels", at<&V::woodhull_num_channels>),
    number("woodhull_internal_conc", at<&V::woodhull_internal_conc>),
    number("woodhull_external_conc", at<&V::woodhull_external_conc>),
    {"woodhull_internal_external", FieldKind::BlockSide, at<&V::woodhull_internal_external>},
    number("woodhull_internal_permeant_conc", at<&V::woodhull_internal_permeant_conc>),
    number("woodhull_external_permeant_conc", at<&V::woodhull_external_permeant_conc>),
    number("woodhull_barrier_ga1", at<&V::woodhull_barrier_ga1>, kSharesLine),
    number("woodhull_barrier_ga2", at<&V::woodhull_barrier_ga2>, kSharesLine),
    number("woodhull_barrier_ga3", at<&V::woodhull_barrier_ga3>),
    number("woodhull_barrier_dd2", at<&V::woodhull_barrier_dd2>, kSharesLine),
    number("woodhull_barrier_dd3", at<&V::woodhull_barrier_dd3>, kSharesLine),
    number("woodhull_barrier_dd4", at<&V::woodhull_barrier_dd4>),
    header("[ Barrier Model Parameters ]"),
    name("ion1_name", at<&V::ion1_name>),
    name("ion2_name", at<&V::ion2_name>),
    name("ion3_name", at<&V::ion3_name>),
    number("barrier_ga1", at<&V::barrier_ga1>, kSharesLine),
    number("barrier_ga2", at<&V::barrier_ga2>, kSharesLine),
    number("barrier_ga3", at<&V::barrier_ga3>),
    number("barrier_gb1", at<&V::barrier_gb1>, kSharesLine),
    number("barrier_gb2", at<&V::barrier_gb2>, kSharesLine),
    number("barrier_gb3", at<&V::barrier_gb3>),
    number("barrier_dd2", at<&V::barrier_dd2>, kSharesLine),
    number("barrier_dd3", at<&V::barrier_dd3>, kSharesLine),
    number("barrier_dd4", at<&V::barrier_dd4>),
    number("barrier_valence1", at<&V::barrier_valence1>, kSharesLine),
    number("barrier_valence2", at<&V::barrier_valence2>, kSharesLine),
    number("barrier_valence3", at<&V::barrier_valence3>),
};

// The charge file's name comes before the measured curve's, unlike their order in the list.
constexpr ParamField kListBlock[] = {
    {"[ Parameters(%d) ]", FieldKind::ListHeader},
    integer("use_paramlist", use_flag),
    integer("pnp_int1", in_list<&ParamList::grid_intervals>),
    number("pore_radius", in_list<&ParamList::pore_radius>),
    number("pore_length", in_list<&ParamList::pore_length>),
    number("pnp_real1", in_list<&ParamList::cation_diffusion_cm2_s>),
    number("pnp_real2", in_list<&ParamList::anion_diffusion_cm2_s>),
    number("pnp_real3", in_list<&ParamList::relative_permittivity>),
    number("pnp_real4", in_list<&ParamList::temperature_K>),
    number("ion1_internal_conc", in_list<&ParamList::ion1_internal_conc>),
    number("ion2_internal_conc", in_list<&ParamList::ion2_internal_conc>),
    number("ion1_external_conc", in_list<&ParamList::ion1_external_conc>),
    number("ion2_external_conc", in_list<&ParamList::ion2_external_conc>),
    number("initial_voltage", in_list<&ParamList::initial_voltage>, kSharesLine),
    number("final_voltage", in_list<&ParamList::final_voltage>, kSharesLine),
    number("voltage_step", in_list<&ParamList::voltage_step>),
    number("pnp_real5", in_list<&ParamList::newton_tolerance>),
    integer("pnp_int2", in_list<&ParamList::max_newton_iterations>),
    integer("num_charge_points", in_list<&ParamList::num_charge_points>),
    file_name("charge_file", in_list<&ParamList::charge_file>, "charge"),
    file_name("fit_iv_file", in_list<&ParamList::fit_iv_file>, "1c.iv"),
    file_name("iv_result_name", in_list<&ParamList::iv_result_name>, "ivfile"),
    file_name("px_result_name", in_list<&ParamList::px_result_name>, "pxfile"),
    file_name("cx_result_name", in_list<&ParamList::cx_result_name>, "cxfile"),
};

}  // namespace

// The result is a copy that can be changed without touching the state. The writer needs it because
// the table's access functions take a non-const ParamFileValues; the loader starts from it so that
// fields a file does not give keep the state's values.
ParamFileValues param_file_values(const ModelState& s) {
  ParamFileValues v;
  // Assigning through a reference to the base copies just that part of the state. A base added to
  // ParamFileValues needs its own line here and in apply_param_file_values, or its values would
  // not travel.
  static_cast<FitLimits&>(v) = s;
  static_cast<StepCharges&>(v) = s;
  static_cast<GhkParams&>(v) = s;
  static_cast<WoodhullParams&>(v) = s;
  static_cast<BarrierParams&>(v) = s;
  // Both arrays are copied whole, element 0 included, so indices stay list numbers. The lists
  // bring their pnp_species along, which no row of the table covers; the species block is written
  // from them.
  v.use_paramlist = s.use_paramlist;
  v.lists = s.parameters;
  return v;
}

// Mirrors param_file_values and checks nothing itself: load_param_text calls it only after the
// text has passed its checks. It leaves current_parameter alone, which the loader sets afterwards
// from the new flags.
void apply_param_file_values(const ParamFileValues& v, ModelState& s) {
  static_cast<FitLimits&>(s) = v;
  static_cast<StepCharges&>(s) = v;
  static_cast<GhkParams&>(s) = v;
  static_cast<WoodhullParams&>(s) = v;
  static_cast<BarrierParams&>(s) = v;
  s.use_paramlist = v.use_paramlist;
  s.parameters = v.lists;
}

// Both spans view constant tables that last as long as the program, so callers may keep them.
std::span<const ParamField> param_fixed_part() { return kFixedPart; }
// The block has 24 rows but 22 lines, as the three voltages share one.
std::span<const ParamField> param_list_block() { return kListBlock; }

}  // namespace kv
