// A small ABF 2 file written from a description: the sections a reader needs (protocol, input
// and command channels, epochs, user list, strings, 16-bit data), laid out as the format's
// section map describes them, with samples from a function of (sweep, channel, sample).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace kv::testing {

// Builds the bytes of an ABF 2 recording in memory from a plain description, so a test can state
// its channels, epochs and samples. The description structs are passive data gathered in one spec,
// and a single function turns them into a header block followed by block-aligned sections. Each
// section is appended at the end of the file and then entered in the header's section map. Names,
// units and user lists are collected as text along the way and referred to by index, so the
// strings section has to follow every section that adds to them.
struct AbfChannelSpec {
  std::string name, unit;
  double volts_per_unit = 1e-3;  // the instrument scale factor
};

struct AbfEpochSpec {
  int type = 1;  // 1 step, 2 ramp, 3 pulse train
  double level = 0.0, level_increment = 0.0;
  int duration = 0, duration_increment = 0;
};

struct AbfUserListSpec {
  int parameter = 0;
  bool is_on = false;
  std::string values;
};

struct Abf2Spec {
  std::vector<AbfChannelSpec> channels;
  std::string command_name = "Cmd 0", command_unit = "mV";
  double holding = -80.0;
  int waveform_source = 1;  // 1 epochs, 2 stimulus file
  // Written out whatever waveform_source says; the two are not checked against each other.
  std::vector<AbfEpochSpec> epochs;
  std::vector<AbfUserListSpec> user_lists;
  int sweeps = 1;
  // Counted per sweep; the protocol section stores this times the number of channels, so 1280
  // samples on 2 channels become 2560.
  int samples_per_channel = 1280;
  double interval_us = 100.0;
  // Returns the value in the channel's own unit. It must be set if there is any sample to write,
  // since calling an empty std::function throws.
  std::function<double(int sweep, int channel, int sample)> sample;
};

inline std::string abf2_bytes(const Abf2Spec& s) {
  constexpr std::size_t kBlock = 512;
  // The argument's type fixes how many bytes are written, hence the explicit casts at the calls.
  // memcpy allows fields at unaligned offsets such as 22 or 78.
  const auto put = [](std::string& out, std::size_t at, auto value) {
    if (out.size() < at + sizeof value) out.resize(at + sizeof value, '\0');
    std::memcpy(out.data() + at, &value, sizeof value);
  };
  std::vector<std::string> strings;
  const auto string_index = [&](const std::string& text) {
    strings.push_back(text);
    // Indices count from 1: the size after the push is the new string's position. Equal texts get
    // separate entries.
    return static_cast<std::int32_t>(strings.size());
  };
  std::string file(kBlock, '\0');
  std::memcpy(file.data(), "ABF2", 4);
  put(file, 4, std::uint32_t{0x02060000});
  put(file, 12, static_cast<std::uint32_t>(s.sweeps));
  put(file, 30, std::int16_t{0});  // 16-bit integer samples
  // Sections, each from a block of its own, registered in the section map at 76.
  const auto add_section = [&](int index, const std::string& bytes, std::uint32_t entry_bytes,
                               std::int64_t count) {
    // The file is a whole number of blocks before and after each call, so this division is exact.
    const std::size_t block = file.size() / kBlock;
    std::string padded = bytes;
    // Rounds up to whole blocks: 128 bytes become 512, and 512 stay 512. An empty section still
    // takes one zeroed block, with a count of 0 in the map.
    padded.resize((bytes.size() + kBlock - 1) / kBlock * kBlock + (bytes.empty() ? kBlock : 0));
    file += padded;
    const std::size_t at = 76 + 16 * static_cast<std::size_t>(index);
    put(file, at, static_cast<std::uint32_t>(block));
    put(file, at + 4, entry_bytes);
    put(file, at + 8, count);
  };
  const auto channels = static_cast<int>(s.channels.size());
  std::string protocol(512, '\0');
  put(protocol, 0, std::int16_t{5});  // episodic stimulation
  put(protocol, 2, static_cast<float>(s.interval_us));
  put(protocol, 22, static_cast<std::int32_t>(s.samples_per_channel * channels));
  put(protocol, 110, 10.0f);
  put(protocol, 118, std::int32_t{32768});
  put(protocol, 142, std::int16_t{0});
  add_section(0, protocol, 512, 1);

  std::string adc(128 * s.channels.size(), '\0');
  for (std::size_t k = 0; k < s.channels.size(); ++k) {
    const std::size_t a = 128 * k;
    put(adc, a, static_cast<std::int16_t>(k));
    put(adc, a + 28, 1.0f);
    put(adc, a + 40, static_cast<float>(s.channels[k].volts_per_unit));
    put(adc, a + 48, 1.0f);
    put(adc, a + 74, string_index(s.channels[k].name));
    put(adc, a + 78, string_index(s.channels[k].unit));
  }
  add_section(1, adc, 128, channels);

  std::string dac(256, '\0');
  put(dac, 12, static_cast<float>(s.holding));
  put(dac, 24, string_index(s.command_name));
  put(dac, 28, string_index(s.command_unit));
  put(dac, 40, std::int16_t{1});
  put(dac, 42, static_cast<std::int16_t>(s.waveform_source));
  add_section(2, dac, 256, 1);

  std::string epochs(48 * s.epochs.size(), '\0');
  for (std::size_t k = 0; k < s.epochs.size(); ++k) {
    const AbfEpochSpec& e = s.epochs[k];
    const std::size_t o = 48 * k;
    put(epochs, o, static_cast<std::int16_t>(k));
    put(epochs, o + 4, static_cast<std::int16_t>(e.type));
    put(epochs, o + 6, static_cast<float>(e.level));
    put(epochs, o + 10, static_cast<float>(e.level_increment));
    put(epochs, o + 14, static_cast<std::int32_t>(e.duration));
    put(epochs, o + 18, static_cast<std::int32_t>(e.duration_increment));
  }
  add_section(5, epochs, 48, static_cast<std::int64_t>(s.epochs.size()));

  std::string lists(64 * s.user_lists.size(), '\0');
  for (std::size_t k = 0; k < s.user_lists.size(); ++k) {
    const std::size_t o = 64 * k;
    put(lists, o + 2, static_cast<std::int16_t>(s.user_lists[k].is_on ? 1 : 0));
    put(lists, o + 4, static_cast<std::int16_t>(s.user_lists[k].parameter));
    put(lists, o + 8, string_index(s.user_lists[k].values));
  }
  add_section(6, lists, 64, static_cast<std::int64_t>(s.user_lists.size()));

  std::string text(44, '\0');
  for (const std::string& t : strings) text += t + '\0';
  // The whole text is registered as one entry, so the entry size is the section's length, not that
  // of one string.
  add_section(9, text, static_cast<std::uint32_t>(text.size()), 1);

  // Samples interleaved by channel, scaled as the reader scales them back.
  std::string data;
  for (int sweep = 0; sweep < s.sweeps; ++sweep) {
    for (int i = 0; i < s.samples_per_channel; ++i) {
      for (int c = 0; c < channels; ++c) {
        // Uses the same 10.0 and 32768 as the protocol section. At the default 1e-3 V per unit a
        // step is about 0.305 units, so a sample of 100 is stored as 328 and scales back to about
        // 100.1.
        const double per_step =
            10.0 / 32768.0 / s.channels[static_cast<std::size_t>(c)].volts_per_unit;
        // Values must stay within about 10 V at the input, or 10000 units at the default scale, to
        // fit 16 bits.
        const auto raw = static_cast<std::int16_t>(std::lround(s.sample(sweep, c, i) / per_step));
        data.append(reinterpret_cast<const char*>(&raw), 2);
      }
    }
  }
  add_section(10, data, 2, static_cast<std::int64_t>(data.size() / 2));
  return file;
}

}  // namespace kv::testing
