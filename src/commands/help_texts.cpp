// The help text of every control that documents itself: a right click on the control shows
// it in a "? Help" popup. One table, keyed by control.
#include <array>
#include <string_view>

#include "commands/dispatch.h"
#include "commands/show_views.h"

namespace kv {
namespace {

// One row of the help table: a control and the text its popup shows. Both members can be used in
// constant expressions, so the lookup array further down can be built from the table at compile
// time.
struct HelpEntry {
  // Key of the row. Its integer value becomes the index into kHelpByControl, so it must be below
  // Ctl::Count; the order of the rows carries no meaning for the lookup.
  Ctl control;
  // A view, not a copy: it points at characters with static storage, so one constant can serve
  // several rows without being duplicated. A text built at run time could not be stored here, as
  // the table is constexpr. Line breaks are part of the text, as newline characters.
  std::string_view text;
};

// Texts shared by fields on several panels.
constexpr std::string_view kInitVoltage =
    "Initial voltage value (V) for simulated current-voltage and flux-voltage curves.";
// Shared by the final-voltage field of the Woodhull, barrier, PNP, GHK and additional PNP
// parameters panels, so an edit here changes the popup on five panels. Wording that fits one model
// alone belongs in that panel's own row of kHelp.
constexpr std::string_view kFinalVoltage =
    "Final voltage value (V) for simulated current-voltage and flux-voltage curves.";
// Used on the same five panels as the final voltage. The step is in volts, not millivolts: 10 mV
// is entered as 0.01, whereas the reversal potentials are reported in mV.
constexpr std::string_view kVoltageStep =
    "Step size (V) for simulated current-voltage and flux-voltage curves.";
// The Ga1, Ga2 and Ga3 texts serve both the Woodhull and the barrier panel, whose fields describe
// the same quantities for ion-1. The ion-2 counterparts, Gb1 to Gb3, have their texts written
// directly in kHelp, so a change of wording or unit here has to be repeated there.
constexpr std::string_view kGa1 =
    "Energy barrier for ion-1 in units of +kT at extracellular side of well.";
// In kT, as the two barriers are. At 0.6 kcal/mol per kT, the figure the main panel's text on pore
// voltage gives, a well of -5 kT is about -3 kcal/mol.
constexpr std::string_view kGa2 = "Energy well for ion-1 in units of kT.";
// Intracellular partner of kGa1. The two texts differ in the side alone, so swapping them would
// describe the wrong barrier on both panels.
constexpr std::string_view kGa3 =
    "Energy barrier for ion-1 in units of +kT at intracellular side of well.";
// Shared by the Woodhull and barrier panels. Positions run from the extracellular end: 0.25 lies a
// quarter of the way in, 0.75 a quarter from the cytoplasm. The other fraction texts of this table
// use the same direction, so a new one has to keep it.
constexpr std::string_view kDd2 =
    "Position of energy barrier at extracellular side of well.\nUnits are fraction of narrow "
    "constriction at which site lies\n(0.0 is extracellular and 1.0 is intracellular)";
// The position numbers are one higher than those of the energies at the same place: Ga1 goes with
// Dd2, Ga2 (the well) with Dd3 and Ga3 with Dd4. Matching the texts by equal numbers would put the
// well's text on a barrier.
constexpr std::string_view kDd3 =
    "Position of energy well.Units are fraction of narrow constriction\nat which site lies "
    "(0.0 is extracellular and 1.0 is intracellular)";
// Counterpart of kDd2 at the intracellular side, on the same scale; both panels show it for the
// barrier whose height kGa3 describes.
constexpr std::string_view kDd4 =
    "Position of energy barrier at intracellular side of well.\nUnits are fraction of narrow "
    "constriction at which site lies\n(0.0 is extracellular and 1.0 is intracellular)";
// Attached to both reversal-potential fields of the main panel, so it has to explain the pair:
// hence the remark about the one on the right. As an example of linear interpolation, -1 pA at -10
// mV and +3 pA at 0 mV put the reversal at -7.5 mV; the closer the two voltages, the less the
// curve between them can depart from a straight line.
constexpr std::string_view kVReversal =
    "Reversal potential (mV) of simulated IV curve was determined using interpolation.\nSmaller "
    "voltage steps give a more accurate Vrev.  Vrev on right is for blocked current.";
// Covers three fields of the fit panel, z*delta, z and delta, because which of them matter depends
// on the kind of block. For z = 2 and delta = 0.3, an external block works with 0.6 and an
// internal one with 2 * (1 - 0.3) = 1.4.
constexpr std::string_view kFitZDelta =
    "Valence*delta used for external block, valence*(1-delta) used for internal block used by "
    "simplex fitting.\nValence*delta only reported for permeant block (z and delta each needed "
    "to start permeant fit).";
// Shared by the Woodhull fit panel and the barrier and PNP fit panel, so it must stay true of both
// fits. A setting of 5 means one run from the values shown and four from spread points; a setting
// of 1 leaves the values shown as the sole start.
constexpr std::string_view kFitStarts =
    "How many times the fit runs: the first from the values shown, the others from points\n"
    "spread inside the fit limits. The lowest sum of squares is kept; starts that disagree\n"
    "are reported in the outcome.";
// Serves the Woodhull fit panel alone; the table of the barrier and PNP panel has ticks and limits
// as well and gets its own text in kHelp. The rule for marked rows appears in both texts and has
// to be changed in both: a value of 2 with a standard error of 1.2 is marked, since 1.2 exceeds
// half of 2, whereas an error of 0.8 does not mark it by that rule.
constexpr std::string_view kFitTable =
    "The fitted parameters with their standard errors and 95 % profile-likelihood intervals\n"
    "(each parameter stepped, the others refitted), each value rounded to what its standard\n"
    "error supports. A marked row is undetermined by the data, ended on a limit, or has a\n"
    "standard error above half its value.";
// Shared by both fit panels. The threshold applies to the magnitude: a pair at -0.95 is listed
// just like one at 0.95, and a pair at 0.85 is not.
constexpr std::string_view kFitStatistics =
    "Points, free parameters, sum of squares, residual standard deviation, and the pairs of\n"
    "parameters whose correlation exceeds 0.9 in magnitude (they trade off against each other).";
// Shared by both fit panels. The sign is that of measured minus model, so a measured 5 pA against
// a modelled 4 pA plots at +1: points above zero mean that the model current is too low there.
constexpr std::string_view kFitResiduals =
    "Measured minus model current (pA) at each measured voltage, one colour per curve.\n"
    "A good fit scatters evenly about zero; a trend shows what the model misses.";
// Shared by both fit panels; the three names are the choices that offer_weight_choices manages.
// The 1 % floor stops a point near zero current from dominating the fit or dividing by zero: with
// a largest |I| of 200 pA the floor is 2 pA, so a point at 0.5 pA weighs 1/4 instead of 4, while
// one at 10 pA weighs 1/100. With sd, a point whose SD is 0.5 weighs 1/0.25 = 4. The superscript
// two is written as an escape, which keeps the source of this literal plain ASCII.
constexpr std::string_view kFitWeight =
    "The error model of the fit: none counts every point alike; relative weights each point\n"
    "by 1/max(|I|, 1 % of the largest |I|)\u00b2, for errors that grow with the current; sd\n"
    "weights each point by 1/SD\u00b2 from the measured curve's SD column (offered only when\n"
    "the curve carries SDs) and adds a chi-square test of the fit.";
constexpr std::string_view kFitCopyResults =
    "Copy the results table, outcome and statistics to the clipboard as a table (tab-\n"
    "separated), with each value rounded to the second significant digit of its standard error.";
// Shared by both fit panels. The file name alone decides the format: results.json gets the full
// report, while results.csv or a name without an extension gets CSV. The choice matters to a user
// who wants to compute further, since the CSV holds rounded values.
constexpr std::string_view kFitSaveResults =
    "Save the results: as CSV (the table, outcome and statistics, values rounded to their\n"
    "standard errors), or as JSON with full precision, the correlations and the residuals\n"
    "(the report of kestrevane-cli fit --json) when the file name ends in .json.";
// Serves both concentration fields of the fit panel, internal and external. The side the blocker
// acts from is set elsewhere, so the text points to that setting instead of naming a side.
constexpr std::string_view kFitConc =
    "Concentration of internal or external blocker (internal or external block set on main "
    "panel).";
// Attached to four limit fields, the lower and upper ones of both Kd and Kd2, so the wording has
// to cover either end of the range.
constexpr std::string_view kKdMinMax =
    "The minimum of maximum Kd limits for the fitting algorithms.";
// One text for six rows of kHelp: the lower and upper limits of z*delta, of z and of delta. An
// edit here shows on all six.
constexpr std::string_view kZDeltaMinMax =
    "The minimum of maximum valence*delta limits for the fitting algorithms.";
// Attached to the lower and upper limit of the scale, the voltage-independent factor that the
// FitScale text explains.
constexpr std::string_view kScaleMinMax =
    "The minimum of maximum scaling factor limits for the fitting algorithms.";
// The four PNP concentration texts are each used twice, on the PNP panel and on the additional PNP
// parameters panel, which show the same fields of the current list. Sharing the constant keeps the
// two popups in step. Concentrations are in M: 150 mM is entered as 0.15.
constexpr std::string_view kPnpCationInternal =
    "Concentration of monovalent cation on the intracellular side of channel (M).";
// Extracellular is the end at 0.0 of the pore fractions, and the side whose potential the
// field-strength plot takes as 0 mV.
constexpr std::string_view kPnpCationExternal =
    "Concentration of monovalent cation on the extracellular side of channel (M).";
// Anion and cation have separate fields on each side, hence four texts that differ in ion and side
// alone.
constexpr std::string_view kPnpAnionInternal =
    "Concentration of monovalent anion on the intracellular side of channel (M).";
constexpr std::string_view kPnpAnionExternal =
    "Concentration of monovalent anion on the extracellular side of channel (M).";
// Names two layouts: voltage with currents in pA, or voltage with up to three ion fluxes counted
// in millions of ions per second, so that 2.5 stands for 2,500,000 ions/s. The limit on the number
// of values is plain text; nothing here ties it to the code that loads the file, so the two have
// to be changed together.
constexpr std::string_view kLoadData =
    "Load raw data IV or Flux-V curve (drawn as points) from 2-4 column comma delimited ASCII file "
    "(V,pA "
    "or V,1e6 ion/s, 1e6 ions/s, 1e6 ions/s)\nfor comparison to simulated current- of "
    "flux-voltage data.  Up to 10240 values can be read.";

// Rows are grouped by panel for reading; the grouping has no effect on the lookup. A control with
// no row compiles without complaint and gets an empty text, so a new control that should explain
// itself needs a row here. A control listed twice also compiles, and the later row wins. Since the
// array is constexpr, each text has to be a constant expression, kLastCurveHelpText included.
// Defaults quoted in the texts, such as 400 grid intervals or 200 Newton iterations, are written
// by hand and have to follow any change in the solver.
constexpr HelpEntry kHelp[] = {
    // Main panel
    {Ctl::MainModel,
     "Switch permeation models between single permeant ion barrier model plus Woodhull\nblocker, "
     "two ion 2-barrier 1-site model, and Poisson-Nernst-Planck model that\ncalculates the "
     "effects of the electric fields in the pore."},
    {Ctl::MainList,
     "Choose from nine sets of parameters stored for PNP and Barrier models. Multiple "
     "lists\nallow fitting and examination of multiple IV curves recorded under different "
     "conditions."},
    {Ctl::MainHelp, "RIGHT CLICK Mouse button on any item or control to obtain help.\n"},
    {Ctl::MainDataFileName,
     "File name for raw data IV curve loaded for comparison to simulated data."},
    {Ctl::MainParamFileName, "Name of parameter file that is currently loaded."},
    {Ctl::MainVrev, kVReversal},
    {Ctl::MainVrevBlocked, kVReversal},
    {Ctl::MainTemperature,
     "Temperature in K. The GHK, barrier and Woodhull models and the kT axis compute at it.\n"
     "The PNP model computes at each list's own temperature setting."},
    {Ctl::MainPoreVoltage,
     "Barriers are displayed as Free Energy + delta*z*F*Vm in kT units (1kT =0.6 kcal/mol)"},
    {Ctl::MainRunGhk,
     "Run GHK model to calculate net current and ion flux through a hypothetical membrane "
     "with\nsome specified channel density. Current is single channel current given specified "
     "permeability of ion1.\nTemperature is that of the main panel."},
    {Ctl::MainRunWoodhull,
     "Run 2-barrier 1-site model for a single permeant ion to calculate IV curve.\nApply "
     "Woodhull channel block to IV curve using parameters to left of screen."},
    {Ctl::MainRunBarrier,
     "Run two ion 2-barrier 1-site model to calculate current-voltage or\nflux-voltage curve "
     "using the parameters set on left of screen"},
    {Ctl::MainRunPnp,
     "Run PNP model to calculate net current and ion flux through a channel with a "
     "charge\nprofile on intra-pore surface.  Concentration and potential within pore at\na "
     "given potential can be calculated instead of IV curve."},
    {Ctl::MainShowIv,
     "Redraw current-voltage curve (black) for GHK, PNP, or barrier simulation after model has "
     "been run.\nRaw data, if loaded, are shown as points for comparison. You must rerun "
     "model\nafter changing parameters before drawing curve."},
    {Ctl::MainShowFlux,
     "Plot flux-voltage curve for GHK, PNP or Barrier model. Upward=ions exiting "
     "cell;\nDownward=ions entering cell.Red=ion-1 or cation (PNP), blue=ion-2 or anion "
     "(PNP),\ngreen=ion-3 (GHK only). Rerun model after parameter change."},
    {Ctl::MainShowDg,
     "Free Energy of binding as a function of voltage, calculated from Go=-RTln(Kd). "
     "Temperature is that of the main panel."},
    {Ctl::MainPnpCond, "Show PNP calculated chord conductance at each voltage (pS)."},
    {Ctl::MainPnpPx,
     "Show calculated electric field strength (mV) within the pore as a function of distance "
     "in A from the extracellular end.  Outside is set to 0 mV for reference."},
    {Ctl::MainPnpCx,
     "Show calculated ion concentration (M) within the pore as a function of distance in A "
     "(blue=anion, red=cation)."},
    {Ctl::MainLastCurve, kLastCurveHelpText},
    {Ctl::MainRefreshData,
     "Redraw raw data I-V or Flux-V curve as points for comparison to simulated data"},
    {Ctl::MainLoadData, kLoadData},
    {Ctl::MainExportData,
     "Export the simulated current-voltage or flux-voltage curve into a comma delimited 2-4 "
     "column\nASCII file.  Units are in V, pA, pA(blocked) or V, millions of ion-1/s, "
     "ion-2/s, ion-3/s (for GHK).\n"},
    {Ctl::MainEraseData, "Delete raw data IV curve."},
    {Ctl::MainSmoothData,
     "Smooth the data by sum of 1/(n-n') weighted algorithm where n is smoothed point."},
    {Ctl::MainParseData,
     "Parse the data by skipping every n-th point; skip interval provided by user."},
    {Ctl::MainMorePnpParams, "Allows additional PNP parameters to be edited."},

    // Woodhull panel
    {Ctl::WoodPermeantName,
     "Name of permeant ion (30 characters). Modelling Woodhull block requires a simulated IV "
     "curve\non which to superimpose channel block. Here a single ion barrier model used for "
     "the unblocked IV curve."},
    {Ctl::WoodValence, "Effective valence or charge of permeant ion."},
    {Ctl::WoodInternalPermeantConc, "Intracellular concentration of permeant ion (M)."},
    {Ctl::WoodExternalPermeantConc, "Extracellular concentration for permeant ion (M)."},
    {Ctl::WoodBlockName, "Name of blocking ion (30 characters)"},
    {Ctl::WoodZ, "Effective valence or charge of blocking ion."},
    {Ctl::WoodDelta,
     "Distance from extracellular (0.0) to intracellular (1.0) of permeant-blocking ion site"},
    {Ctl::WoodZDelta,
     "Displays the product of the blocking ion's valence and the fraction\nof the pore (i.e. "
     "electric field) felt at the blocking site"},
    {Ctl::WoodKdZero, "Kd1 (M) of blocking agent at 0 mV. For permeant blocker, Kd1=k-1/k+1."},
    {Ctl::WoodKdZero2,
     "Permeant blocker b-2/b+1 represents the relative rate constants for ions' entering from "
     "cytoplasm."},
    {Ctl::WoodInternalConc,
     "Concentration of blocking ion on the intracellular side of channel (M)."},
    {Ctl::WoodExternalConc,
     "Concentration of blocking ion on the extracellular side of channel (M)."},
    {Ctl::WoodNumChannels,
     "The number of channels simulated by single ion barrier model plus Woodhull\nblock "
     "(changes alter the existing IV curve). Setting the number of channels\nto 1 produces a "
     "single channel current-voltage curve."},
    {Ctl::WoodBlockSide, "Simulate intracellular or extracellular Woodhull channel block."},
    {Ctl::WoodGa1, kGa1},
    {Ctl::WoodGa2, kGa2},
    {Ctl::WoodGa3, kGa3},
    {Ctl::WoodDd2, kDd2},
    {Ctl::WoodDd3, kDd3},
    {Ctl::WoodDd4, kDd4},
    {Ctl::WoodInitialVoltage, kInitVoltage},
    {Ctl::WoodFinalVoltage, kFinalVoltage},
    {Ctl::WoodVoltageStep, kVoltageStep},

    // Barrier panel
    {Ctl::BarIon1Name, "Name of permeatn/blocking ion-1 (30 characters)"},
    {Ctl::BarValence1, "Effective valence or charge of permeant/blocking ion-1."},
    {Ctl::BarIon2Name, "Name of permeant/blocking ion-2 (30 characters)"},
    {Ctl::BarValence2, "Effective valence or charge of permeant/blocking ion-2."},
    {Ctl::BarIon1InternalConc, "Intracellular concentration of permeant/blocking ion-1 (M)."},
    {Ctl::BarIon1ExternalConc, "Extracellular concentration of permeant/blocking ion-1 (M)."},
    {Ctl::BarIon2InternalConc, "Intracellular concentration of permeant/blocking ion-2 (M)."},
    {Ctl::BarIon2ExternalConc, "Extracellular concentration of permeant/blocking ion-2 (M)."},
    {Ctl::BarGa1, kGa1},
    {Ctl::BarGa2, kGa2},
    {Ctl::BarGa3, kGa3},
    {Ctl::BarGb1, "Energy barrier for ion-2 in units of +kT at extracellular side of well."},
    {Ctl::BarGb2, "Energy well for ion-2 in units of +kT."},
    {Ctl::BarGb3, "Energy barrier for ion-2 in units of +kT at intracellular side of well."},
    {Ctl::BarDd2, kDd2},
    {Ctl::BarDd3, kDd3},
    {Ctl::BarDd4, kDd4},
    {Ctl::BarNumChannels,
     "The number of channels simulated by the two ion barrier model.\nChanging the number of "
     "channels will alter the existing IV curve.\nSetting the number of channels to 1 "
     "produces a single channel IV curve."},
    {Ctl::BarInitialVoltage, kInitVoltage},
    {Ctl::BarFinalVoltage, kFinalVoltage},
    {Ctl::BarVoltageStep, kVoltageStep},

    // PNP panel
    {Ctl::PnpBaseline, "Charge (in e-) to add to entire pore wall."},
    {Ctl::PnpStartX1,
     "Fractional position through channel to start creating step\ncharge-1 (0.0 is "
     "extracellular and 1.0 is intracellular)."},
    {Ctl::PnpEndX1,
     "Fractional position through channel to end step\ncharge-1 (0.0 is extracellular and 1.0 "
     "is intracellular)."},
    {Ctl::PnpHeight1, "Step charge-1 amplitude (e-)."},
    {Ctl::PnpStartX2,
     "Fractional position through channel to start creating step\ncharge-2 (0.0 is "
     "extracellular and 1.0 is intracellular)."},
    {Ctl::PnpEndX2,
     "Fractional position through channel to end step\ncharge-2 (0.0 is extracellular and 1.0 "
     "is intracellular)."},
    {Ctl::PnpHeight2, "Step charge-2 amplitude (e-)."},
    {Ctl::PnpStartX3,
     "Fractional position through channel to end step\ncharge-3 (e-; 0.0 is extracellular and "
     "1.0 is intracellular)."},
    {Ctl::PnpEndX3,
     "Fractional position through channel to end step\ncharge-3 (e-; 0.0 is extracellular and "
     "1.0 is intracellular)."},
    {Ctl::PnpHeight3, "Step charge-3 amplitude (e-)."},
    {Ctl::PnpRadius, "The radius of the channel pore in Angstroms."},
    {Ctl::PnpLength, "The transmembrane length of the channel pore in Angstroms."},
    {Ctl::PnpCationInternalConc, kPnpCationInternal},
    {Ctl::PnpCationExternalConc, kPnpCationExternal},
    {Ctl::PnpAnionInternalConc, kPnpAnionInternal},
    {Ctl::PnpAnionExternalConc, kPnpAnionExternal},
    {Ctl::PnpInitialVoltage, kInitVoltage},
    {Ctl::PnpFinalVoltage, kFinalVoltage},
    {Ctl::PnpVoltageStep, kVoltageStep},

    // GHK panel
    {Ctl::GhkIon1Name, "Name of permeant ion-1 (30 characters)"},
    {Ctl::GhkValence1, "Effective valence or charge of ion-1."},
    {Ctl::GhkPermeability1,
     "Permeability of ion-1 through a hypothetical membrane in cm/s. This value is\ndependent "
     "on channel density, and should not be thought of as a property of only the ion and "
     "channel."},
    {Ctl::GhkInternalConc1, "Concentration of ion-1 on the intracellular side of channel (M)."},
    {Ctl::GhkExternalConc1, "Concentration of ion-1 on the extracellular side of channel (M)."},
    {Ctl::GhkIon2Name, "Name of permeant ion-2 (30 characters)"},
    {Ctl::GhkValence2, "Effective valence or charge of ion-2."},
    {Ctl::GhkPermeability2, "Permeability ratio of ion-2 to ion-1 (unitless)."},
    {Ctl::GhkInternalConc2, "Concentration of ion-2 on the intracellular side of channel (M)."},
    {Ctl::GhkExternalConc2, "Concentration of ion-2 on the extracellular side of channel (M)."},
    {Ctl::GhkIon3Name, "Name of permeant ion-3 (30 characters)"},
    {Ctl::GhkValence3, "Effective valence or charge of ion-3."},
    {Ctl::GhkPermeability3, "Permeability ratio of ion-3 to ion-1 (unitless)."},
    {Ctl::GhkInternalConc3, "Concentration of ion-3 on the intracellular side of channel (M)."},
    {Ctl::GhkExternalConc3, "Concentration of ion-3 on the extracellular side of channel (M)."},
    {Ctl::GhkNumChannels,
     "Channels per sqare micron of membrane. GHK theory was developed before channels were "
     "understood,and\nutilizes a measured membrane permeability constant to describe ion "
     "movement instead of single channel properties."},
    {Ctl::GhkInitialVoltage, kInitVoltage},
    {Ctl::GhkFinalVoltage, kFinalVoltage},
    {Ctl::GhkVoltageStep, kVoltageStep},

    // Additional PNP parameters panel: the concentration and voltage fields of the current
    // list, which the PNP panel shows as well
    {Ctl::ParamCationInternalConc, kPnpCationInternal},
    {Ctl::ParamCationExternalConc, kPnpCationExternal},
    {Ctl::ParamAnionInternalConc, kPnpAnionInternal},
    {Ctl::ParamAnionExternalConc, kPnpAnionExternal},
    {Ctl::ParamInitialVoltage, kInitVoltage},
    {Ctl::ParamFinalVoltage, kFinalVoltage},
    {Ctl::ParamVoltageStep, kVoltageStep},

    // Additional PNP parameters panel: the PNP solver's settings; 0 selects the default
    {Ctl::ParamPnpInt1,
     "Number of grid intervals along the pore used by the PNP solver.\n0 (or fewer than 10) "
     "uses 400 intervals."},
    {Ctl::ParamPnpReal1,
     "Diffusion coefficient of the cation in the pore (cm²/s).\n0 uses 1.957e-5 cm²/s."},
    {Ctl::ParamPnpReal2,
     "Diffusion coefficient of the anion in the pore (cm²/s).\n0 uses 2.032e-5 cm²/s."},
    {Ctl::ParamPnpReal3,
     "Relative permittivity (dielectric constant) of the pore, unitless.\n0 uses 80."},
    {Ctl::ParamPnpReal4, "Temperature of the PNP calculation (K).\n0 uses 296.15 K."},
    {Ctl::ParamPnpReal5,
     "Relative convergence tolerance of the PNP solver: iterations stop when the solution\n"
     "changes by less than this fraction.\n0 uses 1e-10."},
    {Ctl::ParamPnpInt2,
     "Largest number of Newton iterations per PNP solve (the iteration cap).\n0 uses 200."},

    // Fit-limits panel
    {Ctl::LimKdZeroMin, kKdMinMax},
    {Ctl::LimKdZeroMax, kKdMinMax},
    {Ctl::LimKdZero2Min, kKdMinMax},
    {Ctl::LimKdZero2Max, kKdMinMax},
    {Ctl::LimZDeltaMin, kZDeltaMinMax},
    {Ctl::LimZDeltaMax, kZDeltaMinMax},
    {Ctl::LimZMin, kZDeltaMinMax},
    {Ctl::LimZMax, kZDeltaMinMax},
    {Ctl::LimDeltaMin, kZDeltaMinMax},
    {Ctl::LimDeltaMax, kZDeltaMinMax},
    {Ctl::LimScaleMin, kScaleMinMax},
    {Ctl::LimScaleMax, kScaleMinMax},

    // Fit seed and result panel
    {Ctl::FitClose, "Close Fit Seed/Results Box."},
    {Ctl::FitRun, "Run simplex of Woodhull blocking model"},
    {Ctl::FitStop, "Interrupt fitting procedure."},
    {Ctl::FitTolerance,
     "Fit Tolerance is the ratio of the sum of squares of the best\nanswer to the sum of "
     "squares of all answers used the simplex."},
    {Ctl::FitIterations, "The number of iterations to attempt before quitting simplex search."},
    {Ctl::FitEvaluations, "The number of iterations completed before convergence."},
    {Ctl::FitSumOfSquares, "The sum of the squared differences between theoretical and real data."},
    {Ctl::FitDataVrev,
     "Reversal potential (mV) of the measured unblocked current, found by interpolation when the "
     "fit is chosen.\nThe model blocked current is 0 there. It comes from the measured curve, "
     "never from a Woodhull run,\nso a fit gives the same result with or without a run before "
     "it."},
    {Ctl::FitResultBox,
     "Did the simplex converge, or were the maximum number of iterations reached?"},
    {Ctl::FitScale,
     "A voltage independent factor by which the IV curve is multipled by during fitting.\nThis "
     "could represent voltage independent block or potentiation of the response by the "
     "blocker."},
    {Ctl::FitKd,
     "Kd1 at zero mV for nonpermeant block or k-1/k+1 for permeant block used by simplex "
     "fitting."},
    {Ctl::FitKd2,
     "Permeant blocker b-2/b1, which is the relative rate constants for blocker that enters "
     "from cytoplasm."},
    {Ctl::FitZDelta, kFitZDelta},
    {Ctl::FitZ, kFitZDelta},
    {Ctl::FitDelta, kFitZDelta},
    {Ctl::FitInternalConc, kFitConc},
    {Ctl::FitExternalConc, kFitConc},
    {Ctl::FitStarts, kFitStarts},
    {Ctl::FitCopy,
     "Copy the fitted Kd and z*delta (permeant block: Kd, Kd2, z and delta) into the Woodhull\n"
     "panel, so that Run draws the fitted block. With a blocker from one side the site delta\n"
     "is worked out from the fitted z*delta and the blocker valence z."},
    {Ctl::FitTable, kFitTable},
    {Ctl::FitStatistics, kFitStatistics},
    {Ctl::FitWeight, kFitWeight},
    {Ctl::FitCopyResults, kFitCopyResults},
    {Ctl::FitSaveResults, kFitSaveResults},
    {Ctl::FitResiduals, kFitResiduals},

    // Barrier and PNP fit panel
    {Ctl::ModelFitPairing,
     "The measured curves being fitted and the parameter lists whose concentrations,\n"
     "valences and channel count they were measured with: each curve belongs to the list\n"
     "that was shown when it was imported."},
    {Ctl::ModelFitLists,
     "Every list holding a measured curve. Tick the lists to fit together: one global fit\n"
     "finds the values that describe all the ticked curves at once, each at its own list's\n"
     "concentrations. Import a curve into a list by choosing the list on the main panel first."},
    {Ctl::ModelFitTable,
     "Tick a variable to fit it; an unticked variable is held at its value.\nLow and High are "
     "the limits of the fit-limits panel (Fit > Fit limits). After a fit: the fitted value,\n"
     "its standard error and 95 % interval; a marked row is undetermined by the data, ended\n"
     "on a limit, or has a standard error above half its value."},
    {Ctl::ModelFitStarts, kFitStarts},
    {Ctl::ModelFitBand,
     "Draws a light band around each fitted curve on the main graph: where the model curve\n"
     "lies with 95 % confidence, from the standard errors and correlations of the fitted\n"
     "variables. A wide band shows where the curves leave the model loose."},
    {Ctl::ModelFitOutcome,
     "How the fit ended: converged, stopped at the iteration cap or by the user, how many\n"
     "starts reached the best point, and which variables ended on a limit."},
    {Ctl::ModelFitStatistics, kFitStatistics},
    {Ctl::ModelFitResiduals, kFitResiduals},
    {Ctl::ModelFitRun,
     "Fit the ticked variables to the measured curve, from several starts inside the limits,\n"
     "keeping the best. The fit runs in the background; Stop or Esc ends it."},
    {Ctl::ModelFitStop, "Stop the fit: the best point reached so far is shown."},
    {Ctl::ModelFitCopy,
     "Copy the fitted values into the model's panel, so that Run draws the fitted model\n"
     "(PNP: the charge profile is recomputed and the pore radius set in the paired list)."},
    {Ctl::ModelFitWeight, kFitWeight},
    {Ctl::ModelFitCopyResults, kFitCopyResults},
    {Ctl::ModelFitSaveResults, kFitSaveResults},
    {Ctl::ModelFitClose, "Close the fit panel; a running fit goes on."},
};

// Turns the row list into an array with one slot per control, so that help_text needs a single
// index operation and no search. The lambda is called on the spot, and constexpr makes the
// compiler run it: nothing is built at start-up, no order of static initialisation matters, and a
// row whose control lies at or beyond Ctl::Count would be an out-of-range access that stops the
// build.
constexpr auto kHelpByControl = [] {
  // The size is right as long as Count stays the last enumerator and the controls before it are
  // numbered from 0 up. The empty braces give every slot an empty view first; a slot that no row
  // fills keeps it, and help_text hands it out as "no text".
  std::array<std::string_view, static_cast<std::size_t>(Ctl::Count)> texts{};
  // Rows are applied in table order, which is why the last of two rows for one control stays. What
  // is assigned is a pointer and a length, so rows sharing a constant, such as the five
  // final-voltage fields, end up with slots that view the same characters.
  for (const auto& entry : kHelp) texts[static_cast<std::size_t>(entry.control)] = entry.text;
  // Returning the local array by value is sound because its views refer to characters with static
  // storage, not to anything inside the lambda.
  return texts;
}();

}  // namespace

// Gives the text for a control's popup, or an empty view when it has none; a caller can test
// empty() to decide whether there is something to show. The view refers to characters that last
// for the whole run, so it may be kept and must not be freed. The lookup changes no state and
// costs the same for any control.
std::string_view help_text(Ctl control) {
  // An unsigned index lets one comparison cover both ends: a negative control value would become a
  // very large std::size_t and fail the bound below.
  const auto index = static_cast<std::size_t>(control);
  // Without the check, Ctl::Count itself, or an integer beyond it cast to Ctl, would read past the
  // array. If there were 300 controls, index 299 would be the last one served and 300 would yield
  // the empty view, the same answer as for a control without a row.
  return index < kHelpByControl.size() ? kHelpByControl[index] : std::string_view{};
}

}  // namespace kv
