// Names of the panels, controls and menu items through which the core reads and writes
// what the user sees. The desktop program maps each name to a widget; tests map it to a
// recorded value.
#pragma once

#include <cstdint>

namespace kv {

enum class PanelId : std::uint8_t {
  Main,         // panelHandle
  Woodhull,     // panelHandleWood
  Barrier,      // panelHandleBar
  Pnp,          // panelHandlePNP
  Ghk,          // panelHandleGHK
  PnpParams,    // paramHandle: additional PNP parameters
  FitLimits,    // fitHandle
  FitResult,    // panelHandleFitResult: fit seeds and results
  FitProgress,  // panelHandleSimplex
  ModelFit,     // barrier and PNP fits: free variables, limits, results
};

enum class Ctl : std::uint16_t {
  // Main panel
  MainModel,  // selector 1..4
  MainList,   // selector 1..9
  MainParamFileName,
  MainDataFileName,
  MainTemperature,
  MainTemperatureNote,  // whose temperature the field shows, where a model keeps its own
  MainPoreVoltage,
  MainVrev,
  MainVrevBlocked,
  MainLabelExit,
  MainLabelEnter,
  MainProfileLabel0,
  MainProfileLabel1,
  MainRunWoodhull,
  MainRunBarrier,
  MainRunPnp,
  MainRunGhk,
  MainShowIv,
  MainShowFlux,
  MainShowDg,
  MainPnpCond,
  MainPnpPx,
  MainPnpCx,
  MainLastCurve,
  MainRefreshData,
  MainLoadData,
  MainExportData,
  MainEraseData,
  MainSmoothData,
  MainParseData,
  MainMorePnpParams,
  MainGraphCharge,
  MainHelp,

  // Woodhull panel
  WoodPermeantName,
  WoodBlockName,
  WoodZ,
  WoodDelta,
  WoodZDelta,  // display of z times delta
  WoodKdZero,
  WoodKdZero2,
  WoodNumChannels,
  WoodInternalConc,
  WoodExternalConc,
  WoodBlockSide,
  WoodGa1,
  WoodGa2,
  WoodGa3,
  WoodDd2,
  WoodDd3,
  WoodDd4,
  WoodValence,
  WoodExternalPermeantConc,
  WoodInternalPermeantConc,
  WoodInitialVoltage,
  WoodFinalVoltage,
  WoodVoltageStep,

  // Barrier panel
  BarIon1Name,
  BarIon2Name,
  BarValence1,
  BarValence2,
  BarGa1,
  BarGa2,
  BarGa3,
  BarGb1,
  BarGb2,
  BarGb3,
  BarDd2,
  BarDd3,
  BarDd4,
  BarNumChannels,
  BarIon1InternalConc,
  BarIon2InternalConc,
  BarIon1ExternalConc,
  BarIon2ExternalConc,
  BarInitialVoltage,
  BarFinalVoltage,
  BarVoltageStep,

  // PNP panel
  PnpBaseline,
  PnpStartX1,
  PnpEndX1,
  PnpHeight1,
  PnpStartX2,
  PnpEndX2,
  PnpHeight2,
  PnpStartX3,  // step charge 3: shown and documented, not part of the profile
  PnpEndX3,
  PnpHeight3,
  PnpRadius,
  PnpLength,
  PnpCationInternalConc,
  PnpCationExternalConc,
  PnpAnionInternalConc,
  PnpAnionExternalConc,
  PnpInitialVoltage,
  PnpFinalVoltage,
  PnpVoltageStep,

  // GHK panel
  GhkIon1Name,
  GhkIon2Name,
  GhkIon3Name,
  GhkValence1,
  GhkValence2,
  GhkValence3,
  GhkPermeability1,
  GhkPermeability2,  // ratio P2/P1
  GhkPermeability3,  // ratio P3/P1
  GhkInternalConc1,
  GhkInternalConc2,
  GhkInternalConc3,
  GhkExternalConc1,
  GhkExternalConc2,
  GhkExternalConc3,
  GhkNumChannels,
  GhkInitialVoltage,
  GhkFinalVoltage,
  GhkVoltageStep,

  // Additional PNP parameters panel
  ParamListNumber,
  ParamCationInternalConc,
  ParamCationExternalConc,
  ParamAnionInternalConc,
  ParamAnionExternalConc,
  ParamInitialVoltage,
  ParamFinalVoltage,
  ParamVoltageStep,
  ParamPnpInt1,
  ParamPnpReal1,
  ParamPnpReal2,
  ParamPnpReal3,
  ParamPnpReal4,
  ParamPnpReal5,
  ParamPnpInt2,
  ParamNumChargePoints,
  ParamFitIvFile,
  ParamChargeFile,
  ParamIvResultName,
  ParamPxResultName,
  ParamCxResultName,
  ParamNumIterations,
  ParamSmoothType,
  ParamNumSmoothPts,
  ParamUse1,  // ParamUse1 + (k - 1) is the check box of list k
  ParamUse2,
  ParamUse3,
  ParamUse4,
  ParamUse5,
  ParamUse6,
  ParamUse7,
  ParamUse8,
  ParamUse9,
  ParamIvMode,  // I-V/profile switch: 1 I-V mode, 0 profile mode
  ParamClose,

  // Fit-limits panel
  LimKdZeroMin,
  LimKdZeroMax,
  LimKdZero2Min,
  LimKdZero2Max,
  LimZDeltaMin,
  LimZDeltaMax,
  LimZMin,
  LimZMax,
  LimDeltaMin,
  LimDeltaMax,
  LimScaleMin,
  LimScaleMax,
  LimPnpLow1,  // LimPnpLow1 + 2(k-1) is the low limit of PNP pair k, + 1 its high limit
  LimPnpLast = LimPnpLow1 + 15,
  LimBarrierLow1,  // LimBarrierLow1 + 2(k-1) is the low limit of barrier pair k, + 1 its high
  LimBarrierLast = LimBarrierLow1 + 17,
  LimClose,

  // Fit seed and result panel
  FitInternalConc,
  FitExternalConc,
  FitKd,
  FitKd2,
  FitZ,
  FitDelta,
  FitZDelta,
  FitScale,
  FitTolerance,
  FitIterations,
  FitResultBox,
  FitEvaluations,
  FitSumOfSquares,
  FitDataVrev,  // reversal potential of the measured unblocked current (display)
  FitRun,
  FitStop,
  FitClose,
  FitStarts,      // starts of the fit (the first from the seeds)
  FitCopy,        // copies the fitted values into the Woodhull panel and state
  FitTable,       // results table of the fitted parameters
  FitStatistics,  // statistics lines under the table
  // The error model (0 none, 1 relative, 2 sd), and the results table and statistics put on
  // the clipboard or into a CSV or JSON file.
  FitWeight,
  FitCopyResults,
  FitSaveResults,
  FitResiduals,  // residual plot

  // Fit progress panel
  ProgressPrintSwitch,
  ProgressStopAtConvergence,

  // Barrier and PNP fit panel
  ModelFitPairing,  // the measured curves and the lists they are paired with (display)
  ModelFitLists,    // one row per list holding a measured curve: include check box, curve
  ModelFitTable,    // one row per variable: free check box, value, limits, results
  ModelFitStarts,
  ModelFitOutcome,
  ModelFitStatistics,
  ModelFitResiduals,  // residual plot
  ModelFitRun,
  ModelFitStop,
  ModelFitCopy,
  ModelFitWeight,       // the error model, as FitWeight
  ModelFitBand,         // check box: the fitted curves' 95 % confidence band on the main graph
  ModelFitCopyResults,  // as FitCopyResults
  ModelFitSaveResults,  // as FitSaveResults
  ModelFitClose,

  Count
};

inline constexpr Ctl param_use_control(int list) {
  return static_cast<Ctl>(static_cast<int>(Ctl::ParamUse1) + list - 1);
}
inline constexpr Ctl pnp_limit_control(int pair, bool high) {
  return static_cast<Ctl>(static_cast<int>(Ctl::LimPnpLow1) + 2 * (pair - 1) + (high ? 1 : 0));
}
inline constexpr Ctl barrier_limit_control(int pair, bool high) {
  return static_cast<Ctl>(static_cast<int>(Ctl::LimBarrierLow1) + 2 * (pair - 1) + (high ? 1 : 0));
}

enum class MenuItem : std::uint8_t {
  OpenParameters,
  WriteParameters,
  ExportIvCurve,
  ImportIv,
  ChargeSave,
  FitLimits,
  Print,
  About,
  Quit,
  PnpFit,
  BarrierFit,
  WoodhullFit,
  SaveParameters,  // writes the parameter file they came from or went to, without asking
  SaveSession,     // the whole analysis: parameters, measured curves, fits, view
  OpenSession,
};

// Control callback events: a commit (value entered, button pressed) and a right click.
inline constexpr int EVENT_COMMIT = 1;
inline constexpr int EVENT_RIGHT_CLICK = 5;

}  // namespace kv
