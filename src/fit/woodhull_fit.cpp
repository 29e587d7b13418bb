// The Woodhull block fit: model function, objective, seeding and display of the result.
#include "fit/woodhull_fit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>

#include "graph/view_helpers.h"
#include "graph/views.h"
#include "models/woodhull_block.h"
#include "panels/bindings.h"

namespace kv {
namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

double& parameter(ModelState& s, int row, int k) { return s.vertex[at(row)][at(k)]; }

struct FreeParameter {
  Ctl seed_field;
  double low, high;  // limits, in the parameter's unit
  float step;        // scatter and probe step
};

bool is_marked_for_fitting(const ModelState& s, int list) { return s.use_paramlist[at(list)] != 0; }

}  // namespace

void woodhull_func(ModelState& s, int k) {
  double& kd_row = parameter(s, 1, k);
  kd_row = std::abs(kd_row);
  const bool is_multwood = s.RAWDATATYPE == RAW_MULTWOOD;
  const int n = std::clamp(s.numfitpts, 0, kMaxFitPoints);
  auto& model = s.fitarray[2];

  if (s.woodhull_internal_external == PERMEANT_BLOCK) {
    const double k1 = parameter(s, 1, k), k2 = parameter(s, 2, k);
    const double z = parameter(s, 3, k), delta = parameter(s, 4, k);
    const double scale = parameter(s, 5, k);
    for (int i = 0; i < n; ++i) {
      if (is_multwood) {
        s.woodhull_external_conc = s.data_conc_external[at(i)];
        s.woodhull_internal_conc = s.data_conc_internal[at(i)];
      }
      const double v_mV = s.fitarray[0][at(i)];
      if (v_mV == s.fit_vrev_mV) {
        model[at(i)] = 0.0;
        continue;
      }
      const double f =
          woodhull::permeant_unblocked_fraction(k1, k2, z, delta, s.woodhull_internal_conc,
                                                s.woodhull_external_conc, v_mV, s.temperature) *
          scale;
      model[at(i)] = static_cast<double>(s.data_current[at(i)]) * f;
    }
    return;
  }

  // One-sided block: the z*delta row stands for z(1 - delta) when the blocker enters from inside.
  const bool is_internal = s.woodhull_internal_external == INTERNAL_BLOCK;
  const double side_sign = is_internal ? -1.0 : 1.0;
  const double kd_zero = parameter(s, 1, k), zd = parameter(s, 2, k);
  const double scale = parameter(s, 3, k);
  for (int i = 0; i < n; ++i) {
    const double v_mV = s.fitarray[0][at(i)];
    if (v_mV == s.fit_vrev_mV) {
      model[at(i)] = 0.0;
      continue;
    }
    double blocker_M = is_internal ? s.woodhull_internal_conc : s.woodhull_external_conc;
    if (is_multwood) {
      blocker_M = is_internal ? s.data_conc_internal[at(i)] : s.data_conc_external[at(i)];
    }
    const double f = woodhull::one_side_unblocked_fraction(kd_zero, side_sign, zd, blocker_M, v_mV,
                                                           s.temperature);
    model[at(i)] = static_cast<double>(s.data_current[at(i)]) * f * scale;
  }
}

void WoodhullFitProblem::exp_seeds() {
  ModelState& s = state_;
  Panels& p = ui_.panels;
  GetWoodhullValues(s, p);
  const bool is_permeant = s.woodhull_internal_external == PERMEANT_BLOCK;
  const FreeParameter kd{Ctl::FitKd, s.woodhull_kdzero_min, s.woodhull_kdzero_max, 2.0f};
  const FreeParameter scale{Ctl::FitScale, s.woodhull_scale_min, s.woodhull_scale_max, 1.0f};
  std::array<FreeParameter, 5> free{};
  if (is_permeant) {
    free = {kd,
            {Ctl::FitKd2, s.woodhull_kdzero2_min, s.woodhull_kdzero2_max, 2.0f},
            {Ctl::FitZ, s.woodhull_z_min, s.woodhull_z_max, 2.0f},
            {Ctl::FitDelta, s.woodhull_delta_min, s.woodhull_delta_max, 1.0f},
            scale};
    s.nvar = 5;
  } else {
    free[0] = kd;
    free[1] = {Ctl::FitZDelta, s.woodhull_zdelta_min, s.woodhull_zdelta_max, 1.0f};
    free[2] = scale;
    s.nvar = 3;
  }
  for (int j = 1; j <= s.nvar; ++j) {
    const FreeParameter& f = free[at(j - 1)];
    parameter(s, j, 0) = p.get_number(f.seed_field);
    s.hiloparameter[at(j)] = {f.low, f.high};
    s.step[at(j)] = f.step;
  }
  s.ndim = s.nvar + 1;
}

void WoodhullFitProblem::sumofsquares(int k) {
  ModelState& s = state_;
  woodhull_func(s, k);
  for (int list = 1; list <= kNumParamLists; ++list) {
    if (is_marked_for_fitting(s, list)) ui_.events.process_pending();
  }
  double sum = 0.0;
  const int n = std::clamp(s.numfitpts, 0, kMaxFitPoints);
  for (int i = 0; i < n; ++i) {
    const double residual = s.fitarray[2][at(i)] - s.fitarray[1][at(i)];
    s.fitarray[3][at(i)] = residual * residual;
    sum += s.fitarray[3][at(i)];
  }
  parameter(s, 0, k) = apply_limit_penalty(s, k, sum);
}

void WoodhullFitProblem::update_screen(int k) {
  ModelState& s = state_;
  Panels& p = ui_.panels;
  sumofsquares(k);
  if (s.woodhull_internal_external == PERMEANT_BLOCK) {
    p.set_number(Ctl::FitKd, parameter(s, 1, k));
    p.set_number(Ctl::FitKd2, parameter(s, 2, k));
    p.set_number(Ctl::FitZ, parameter(s, 3, k));
    p.set_number(Ctl::FitDelta, parameter(s, 4, k));
    p.set_number(Ctl::FitScale, parameter(s, 5, k));
    p.set_number(Ctl::FitZDelta, parameter(s, 3, k) * parameter(s, 4, k));
  } else {
    p.set_number(Ctl::FitKd, parameter(s, 1, k));
    p.set_number(Ctl::FitZDelta, parameter(s, 2, k));
    p.set_number(Ctl::FitScale, parameter(s, 3, k));
  }

  const MainViewTexts fit_texts{ViewKind::Current,
                                "Woodhull Fit of the Blocked Current (Colour=Fit Gray=Data)",
                                "Macroscopic Current (pA)", "Voltage (mV)"};
  p.set_text(Ctl::MainLabelExit, exit_label(fit_texts.kind));
  p.set_text(Ctl::MainLabelEnter, enter_label(fit_texts.kind));
  set_view_texts(ui_.main_graph, fit_texts);
  ui_.main_graph.delete_plots(true);
  s.main_view = MainView::Fit;
  const std::size_t n = at(std::clamp(s.numfitpts, 0, kMaxFitPoints));
  const std::span<const double> voltage(s.fitarray[0].data(), n);
  const std::span<const double> model(s.fitarray[2].data(), n);
  for (int list = 1; list <= kNumParamLists; ++list) {
    if (is_marked_for_fitting(s, list)) {
      ui_.main_graph.plot_xy(voltage, model, PlotStyle::FilledCircle, graph_colors[at(list)]);
      ui_.main_graph.name_last_plot("fit, list " + std::to_string(list));
    }
  }
  const ViewOutcome measured = draw_measured_curve(s, ui_.main_graph);
  if (measured.labels) {
    p.set_text(Ctl::MainLabelExit, exit_label(*measured.labels));
    p.set_text(Ctl::MainLabelEnter, enter_label(*measured.labels));
  }
  for (const Message& m : measured.messages.items()) ui_.popups.message(m.title, m.text);
}

}  // namespace kv
