// The parameter file's layout as one table: every line of the file in order, each field with
// its key (the name the file format gives it), how it is written and read, and where its value
// lives. The writer, the reader, the value rules and the tests all walk this table.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "state/model_state.h"

namespace kv {

// Every value a parameter file stores, and nothing else of the working state: small enough to
// read a file into and apply to the state only once the whole file is found sound.
struct ParamFileValues : FitLimits, StepCharges, GhkParams, WoodhullParams, BarrierParams {
  std::array<std::int32_t, kNumParamLists + 1> use_paramlist{};  // elements 1..9 used
  std::array<ParamList, kNumParamLists + 1> lists{};             // records 1..9 used
};

// The file's values as the state holds them.
ParamFileValues param_file_values(const ModelState& state);
// Puts every value of the file into the state.
void apply_param_file_values(const ParamFileValues& values, ModelState& state);

enum class FieldKind : std::uint8_t {
  Tag,         // the first line: the key itself
  Header,      // a section header: written as the key, skipped unread
  ListHeader,  // the header of a list block: the key with the list number for %d
  Number,      // a double, written as %le
  Integer,     // written as %d
  BlockSide,   // an integer that names a block side (internal, external, permeant)
  Name,        // a whole line, of which the first 28 characters count
  FileName,    // the first word of a line, of which the first 29 characters count
};

using FieldValue = std::variant<double*, std::int32_t*, NameText*>;

struct ParamField {
  std::string_view key;
  FieldKind kind = FieldKind::Number;
  // Where the value lives: `index` is the list number for the fields of a list block and the
  // position within a repeated field of the fixed part (nothing for headers).
  FieldValue (*value)(ParamFileValues& values, int index) = nullptr;
  // Values written one per line one after another (a table of fit limits: low, high by row).
  int count = 1;
  // A line end follows the field when written; false for a number that shares its line.
  bool ends_line = true;
  std::string_view empty_default = {};  // a file name given to an empty line
};

// The fixed part: tag, fit limits, step charges and the four models' parameters.
std::span<const ParamField> param_fixed_part();
// One list block, as it stands nine times after the fixed part.
std::span<const ParamField> param_list_block();

}  // namespace kv
