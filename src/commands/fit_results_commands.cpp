/*
 * Exports the fit a panel currently shows, to the clipboard as tab-separated text or to a file as
 * CSV or JSON. Both commands first call shown_fit, which looks the fit up in kept_fits and gathers
 * its title, report and JSON; when it finds nothing to show, they end without a message.
 * has_fit_results applies the same conditions without building anything, so that a panel can dim
 * its buttons.
 */
#include "commands/fit_results_commands.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "commands/fit_results_export.h"
#include "commands/kept_fits.h"
#include "formats/utf8_json.h"
#include "io/text_file.h"
#include "requests/fit_report_json.h"

namespace kv {
namespace {

// The fit a panel shows: its title, its report and its JSON report.
struct ShownFit {
  std::string title;
  // Borrowed from the fit held in kept_fits, so it is valid only while that kept fit stays in
  // place.
  const FitReport* report = nullptr;
  nlohmann::ordered_json json;
};

std::string quoted(const std::string& name) { return "\u201c" + name + "\u201d"; }

const char* block_side_words(int side) {
  switch (side) {
    case INTERNAL_BLOCK:
      return "block from inside";
    case PERMEANT_BLOCK:
      return "permeant block";
    default:
      return "block from outside";
  }
}

std::optional<ShownFit> shown_fit(const ModelState& s, Ui& ui, FitPanel panel) {
  const KeptFits& fits = kept_fits(ui);
  if (panel == FitPanel::Woodhull) {
    // An empty parameter list counts as no result, even when a run has been kept.
    if (!fits.is_woodhull_fit_shown || !fits.woodhull ||
        fits.woodhull->run.report.parameters.empty()) {
      return std::nullopt;
    }
    const KeptWoodhullFit& kept = *fits.woodhull;
    // The block side comes from the kept fit and not from the state, whose side may have been
    // changed since the run.
    return ShownFit{"Woodhull fit (" + std::string(block_side_words(kept.block_side)) + ") of " +
                        quoted(kept.data_name),
                    &kept.run.report, woodhull_fit_json(s, kept.run)};
  }
  // The barrier and PNP fits share one panel and one shown flag; model_fit_panel decides which of
  // the two kept fits is meant.
  const std::optional<KeptModelFit>& kept =
      fits.model_fit_panel == FitModel::Pnp ? fits.pnp : fits.barrier;
  if (!fits.is_model_fit_shown || !kept || kept->run.report.parameters.empty()) {
    return std::nullopt;
  }
  std::string title = kept->model == FitModel::Pnp ? "PNP fit of " : "Barrier fit of ";
  for (std::size_t i = 0; i < kept->pairs.size(); ++i) {
    // Pairs are joined by "; ", each with its curve name in quotes and its own list number.
    title += (i > 0 ? "; " : "") + quoted(kept->pairs[i].curve.name) +
             " with the conditions of parameter list " + std::to_string(kept->pairs[i].list);
  }
  const FitReport& report = kept->run.report;
  return ShownFit{title, &report, model_fit_json(report.model, kept->pairs, report)};
}

bool ends_in_json(const std::string& path) {
  if (path.size() < 5) return false;
  std::string end = path.substr(path.size() - 5);
  // The case is ignored, so "Run.JSON" counts as JSON. The character goes in as unsigned char
  // because tolower is undefined for negative values.
  std::transform(end.begin(), end.end(), end.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return end == ".json";
}

}  // namespace

bool has_fit_results(Ui& ui, FitPanel panel) {
  const KeptFits& fits = kept_fits(ui);
  if (panel == FitPanel::Woodhull) {
    // Keep these conditions in step with shown_fit: show_woodhull_results dims the copy and save
    // buttons by them, and a difference would enable a button that does nothing.
    return fits.is_woodhull_fit_shown && fits.woodhull &&
           !fits.woodhull->run.report.parameters.empty();
  }
  const std::optional<KeptModelFit>& kept =
      fits.model_fit_panel == FitModel::Pnp ? fits.pnp : fits.barrier;
  return fits.is_model_fit_shown && kept && !kept->run.report.parameters.empty();
}

void copy_fit_results(const ModelState& s, Ui& ui, FitPanel panel) {
  const std::optional<ShownFit> fit = shown_fit(s, ui, panel);
  if (!fit || ui.clipboard == nullptr) return;
  ui.clipboard->set_text(tab_separated_text(fit_results_cells(fit->title, *fit->report)));
}

void save_fit_results(const ModelState& s, Ui& ui, FitPanel panel) {
  const std::optional<ShownFit> fit = shown_fit(s, ui, panel);
  if (!fit) return;
  FileDialogRequest request;
  request.start_directory = s.proj_dir.str();
  request.default_pattern = "*.csv";
  request.patterns = "*.csv;*.json";
  request.title = "Save fit results (CSV, or JSON when the name ends in .json)";
  request.is_save = true;
  const std::optional<std::string> path = ui.popups.select_file(request);
  // No path means the dialog gave no file, and nothing is written.
  if (!path) return;
  // The name alone decides the format: "fit.txt" is written as CSV, from the same cells that the
  // clipboard copy uses.
  const std::string text = ends_in_json(*path)
                               ? utf8_json(fit->json).dump(2) + "\n"
                               : csv_text(fit_results_cells(fit->title, *fit->report));
  std::string reason;
  if (!textio::write_file(*path, text, &reason)) {
    ui.popups.message("! Error", textio::write_failure("fit results", *path, reason));
  }
}

}  // namespace kv
