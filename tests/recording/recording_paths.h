// Where the tests find the real recordings, and a reader of their header dumps: the dumps were
// made by another program, so they are an independent account of what each header holds.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "recording/recording.h"
#include "test_paths.h"

namespace kv::testing {

// Locates test data and turns a header's text dump into values that tests can compare with a
// parsed recording. read_header_dump goes through the dump line by line, remembering the current
// section and command channel, because a table row means nothing without the heading above it. It
// relies on the small helpers for splitting lines, rejoining names that contain spaces and mapping
// epoch type names.
inline std::string recording_path(const std::string& name) {
  std::string path = KV_RECORDINGS_DIR;
  path += '/';
  path += name;
  return path;
}

// A test data file that is missing or unreadable throws, so the test fails naming the file
// instead of going on with empty bytes.
inline std::ifstream open_test_file(const std::string& path) {
  // Binary mode keeps the bytes as stored, with no newline translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open the test data file " + path);
  return in;
}

inline std::string file_bytes(const std::string& path) {
  std::ifstream in = open_test_file(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct DumpedCommand {
  std::string name, unit;
  double holding_level = 0.0;
  bool is_epoch_driven = false;
  bool holds_last_level = false;
  std::vector<rec::Epoch> epochs;  // without Off rows
};

struct HeaderDump {
  std::map<std::string, double> values;  // "lNumSamplesPerEpisode" -> 10000, ...
  std::vector<rec::Channel> channels;
  std::map<int, DumpedCommand> commands;  // by command channel number
};

inline std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Joins the half-open range [from, to) with single spaces, so runs of spaces in the original line
// are not restored. The caller must keep to within w.size().
inline std::string joined(const std::vector<std::string>& w, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += (out.empty() ? "" : " ") + w[i];
  return out;
}

// Unknown names also map to Off, and read_header_dump drops those rows.
inline rec::EpochType dumped_type(const std::string& name) {
  if (name == "Step") return rec::EpochType::Step;
  if (name == "Ramp") return rec::EpochType::Ramp;
  if (name == "Train" || name == "Pulse") return rec::EpochType::Pulse;
  if (name == "Triangle") return rec::EpochType::Triangle;
  if (name == "Cosine") return rec::EpochType::Cosine;
  if (name == "Biphasic") return rec::EpochType::Biphasic;
  return rec::EpochType::Off;
}

inline HeaderDump read_header_dump(const std::string& path) {
  std::ifstream in = open_test_file(path);
  HeaderDump dump;
  std::string line, section;
  int channel = -1;
  while (std::getline(in, line)) {
    const std::vector<std::string> w = words(line);
    if (line.starts_with("ADC channel information")) section = "adc";
    if (line.starts_with("DAC channel information")) section = "dac";
    if (line.starts_with("Epoch Output Waveform - Channel")) {
      section = "epochs";
      // The heading's last word is the channel number. It is set together with the section, so the
      // initial -1 never becomes a key in commands.
      channel = std::stoi(w.back());
    }
    // These headings end a table; without the reset, numbered rows below them would be read as
    // channels or epochs.
    if (line.starts_with("No.  fInstrumentOffset") || line.starts_with("nDigitalHolding") ||
        line.starts_with("Analog Output")) {
      section.clear();
    }
    if (w.size() == 3 && w[1] == "=") {
      try {
        // A value that does not start with a number makes stod throw and is left out. A repeated
        // name keeps its last value.
        dump.values[w[0]] = std::stod(w[2]);
      } catch (...) {
      }
      const auto bracket = w[0].find('[');
      if (bracket != std::string::npos && section == "epochs") {
        const std::string key = w[0].substr(0, bracket);
        if (key == "nWaveformEnable") dump.commands[channel].is_epoch_driven = w[2] == "1";
        if (key == "nWaveformSource") {
          // The enable line must come before this one: it assigns the flag, while this only
          // narrows it, so both must be 1.
          dump.commands[channel].is_epoch_driven &= w[2] == "1";
        }
        if (key == "nInterEpisodeLevel") dump.commands[channel].holds_last_level = w[2] == "1";
      }
    }
    if (w.empty() || !std::isdigit(static_cast<unsigned char>(w[0][0]))) continue;
    if (section == "adc" && w.size() >= 3) {
      // The last word is the unit and all between is the name: "0 IN 0 pA" gives "IN 0" and "pA".
      dump.channels.push_back({joined(w, 1, w.size() - 1), w.back()});
    } else if (section == "dac" && w.size() >= 5) {
      DumpedCommand& c = dump.commands[std::stoi(w[0])];
      // Counted from the end because the name may have spaces: "0 Cmd 0 mV 20 -80" gives "Cmd 0",
      // "mV" and -80.
      c.name = joined(w, 1, w.size() - 3);
      c.unit = w[w.size() - 3];
      c.holding_level = std::stod(w.back());
    } else if (section == "epochs" && w.size() == 9 && dumped_type(w[1]) != rec::EpochType::Off) {
      rec::Epoch e;
      e.number = std::stoi(w[0]);
      e.type = dumped_type(w[1]);
      e.init_level = std::stod(w[2]);
      e.level_increment = std::stod(w[3]);
      e.init_duration = std::stoll(w[4]);
      e.duration_increment = std::stoll(w[5]);
      e.pulse_period = std::stoll(w[7]);
      e.pulse_width = std::stoll(w[8]);
      dump.commands[channel].epochs.push_back(e);
    }
  }
  return dump;
}

}  // namespace kv::testing
