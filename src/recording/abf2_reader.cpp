// ABF 2: a 512-byte header whose section map points to blocks of fixed-size entries (protocol,
// input channels, command channels, epochs per command channel, strings, data).
#include <cmath>
#include <string>
#include <vector>

#include "formats/utf8_text.h"
#include "recording/abf_readers.h"
#include "recording/abf_samples.h"
#include "recording/user_list.h"

namespace kv::rec {
namespace {

constexpr std::uint64_t kAbf2BlockBytes = 512;
// Entry n of the map begins at 76 + 16 n, so the data section (10) is described at byte 236.
constexpr std::uint64_t kSectionMapOffset = 76;
constexpr std::uint64_t kSectionEntryBytes = 16;
constexpr std::int64_t kMaxEntries = 1024;  // far more than any section holds
constexpr std::uint64_t kStringsHeaderBytes = 44;
// Where an enabled command waveform comes from.
constexpr std::int16_t kWaveformFromEpochs = 1;
constexpr std::int16_t kWaveformFromFile = 2;

// Each value is both the position in the section map and the index into kSectionNames. The numbers
// are fixed by the file layout, so they must not be closed up.
enum Section : int {
  Protocol = 0,
  Adc = 1,
  Dac = 2,
  EpochPerDac = 5,
  UserLists = 6,
  Strings = 9,
  Data = 10,
  SynchArray = 15,
};

// Indexed by Section, so names of sections that are not read must stay in place to keep the later
// ones aligned.
constexpr const char* kSectionNames[] = {"protocol section",
                                         "input channel section",
                                         "command channel section",
                                         "epoch section",
                                         "input-per-command section",
                                         "epoch-per-command section",
                                         "user list section",
                                         "statistics region section",
                                         "math section",
                                         "strings section",
                                         "data section",
                                         "tag section",
                                         "scope section",
                                         "delta section",
                                         "voice tag section",
                                         "synch array section"};

// The offset is in bytes, already converted from the map's block number.
struct SectionEntry {
  std::uint64_t offset = 0;
  std::uint64_t entry_bytes = 0;
  std::int64_t count = 0;
};

// Reads one map entry and checks it before a caller uses it. min_entry_bytes is the end of the
// last field the caller reads; an empty section passes with a count of 0, so a caller that needs
// entries must test for that itself.
SectionEntry section(const ByteView& f, Section which, std::uint64_t min_entry_bytes) {
  const std::uint64_t at = kSectionMapOffset + kSectionEntryBytes * static_cast<unsigned>(which);
  const std::string name = kSectionNames[which];
  SectionEntry s;
  // Widened to 64 bits before multiplying, since a 32-bit block number times 512 can exceed 32
  // bits.
  s.offset = static_cast<std::uint64_t>(f.u32(at, "the section map")) * kAbf2BlockBytes;
  s.entry_bytes = f.u32(at + 4, "the section map");
  s.count = f.i64(at + 8, "the section map");
  // The data section and the synch array (an entry per event) are bounded by the file's size.
  const bool is_long = which == Data || which == SynchArray;
  // The bound also keeps the size product below from overflowing: at most 1024 entries of a 32-bit
  // size.
  if (s.count < 0 || (!is_long && s.count > kMaxEntries)) {
    fail(f.path(),
         "the " + name + " claims an absurd number of entries (" + std::to_string(s.count) + ")");
  }
  if (s.count > 0 && s.entry_bytes < min_entry_bytes) {
    fail(f.path(), "the " + name + " has entries of " + std::to_string(s.entry_bytes) +
                       " bytes, too short for its fields");
  }
  // The three exceptions are range-checked where they are read: strings in read_strings, samples
  // in read_abf_samples, event lengths in read_event_lengths.
  if (!is_long && which != Strings) {
    f.require(s.offset, s.entry_bytes * static_cast<std::uint64_t>(s.count), "the " + name);
  }
  return s;
}

// The strings section: a 44-byte header, then NUL-terminated strings; fields refer to them
// by 1-based index.
std::vector<std::string> read_strings(const ByteView& f) {
  // Here entry_bytes is the size of the whole section rather than of one string, hence no minimum
  // and a range check of its own below.
  const SectionEntry s = section(f, Strings, 0);
  std::vector<std::string> strings;
  if (s.count == 0 || s.entry_bytes <= kStringsHeaderBytes) return strings;
  f.require(s.offset, s.entry_bytes, "the strings section");
  std::string_view text =
      f.bytes().substr(s.offset + kStringsHeaderBytes, s.entry_bytes - kStringsHeaderBytes);
  // Empty strings are kept, because dropping one would shift every later index: "a", "" and "b"
  // must leave "b" at index 3. A last string without its NUL is taken up to the section's end.
  while (!text.empty()) {
    const std::size_t end = text.find('\0');
    strings.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return strings;
}

// An index of 0, a negative one or one past the table gives an empty string rather than a failure,
// so an unnamed field does not stop the reading. Trailing spaces are cut before the conversion to
// UTF-8.
std::string string_at(const std::vector<std::string>& strings, std::int32_t index) {
  if (index < 1 || static_cast<std::size_t>(index) > strings.size()) return {};
  std::string s = strings[static_cast<std::size_t>(index) - 1];
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return utf8_text(s);
}

}  // namespace

Recording read_abf2(const ByteView& f, const ReadRequest& request) {
  const std::string& path = f.path();
  Recording rec;
  rec.path = path;
  const std::uint32_t version = f.u32(4, "the file version");
  // The major number is in the top byte and the minor in the next: 0x02060000 gives "ABF 2.6".
  rec.format = "ABF " + std::to_string((version >> 24) & 0xff) + "." +
               std::to_string((version >> 16) & 0xff);
  if (((version >> 24) & 0xff) != 2) {
    fail(path,
         "the file says it is ABF version " + std::to_string((version >> 24) & 0xff) + ", not 2");
  }
  const std::uint32_t episodes = f.u32(12, "the sweep count");
  const std::int16_t data_format = f.i16(30, "the data format");
  // Read early, as the protocol, channel, command and user list fields below hold only indices
  // into this table.
  const std::vector<std::string> strings = read_strings(f);
  rec.protocol = string_at(strings, static_cast<std::int32_t>(f.u32(72, "the protocol name")));

  // The last field read from this section is the two-byte one at 142, hence 144 bytes.
  const SectionEntry protocol = section(f, Protocol, 144);
  if (protocol.count < 1) fail(path, "the protocol section is missing");
  const std::uint64_t p = protocol.offset;
  const std::int16_t mode = f.i16(p, "the acquisition mode");
  const double interval_us = f.f32(p + 2, "the sample interval");
  const std::int32_t samples_per_episode = f.i32(p + 22, "the samples per sweep");
  const double adc_range = f.f32(p + 110, "the digitiser range");
  const std::int32_t adc_resolution = f.i32(p + 118, "the digitiser resolution");
  const std::int16_t active_dac = f.i16(p + 142, "the active command channel");
  // Unlike in ABF 1, the interval is already that of one channel, so it is not multiplied by the
  // channel count.
  check_sample_interval(path, interval_us);
  rec.sample_interval_ms = interval_us / 1000.0;

  const SectionEntry adc = section(f, Adc, 82);
  // At least one channel is required because read_abf_samples divides by their number.
  if (adc.count < 1 || adc.count > 16) {
    fail(path, "the file names " + std::to_string(adc.count) +
                   " input channels; a recording has 1 to 16");
  }
  std::vector<AdcScaling> scaling;
  for (std::int64_t k = 0; k < adc.count; ++k) {
    // Steps by the entry size the file gives, not by the 82 bytes needed, so longer entries are
    // still read at the right places.
    const std::uint64_t a = adc.offset + static_cast<std::uint64_t>(k) * adc.entry_bytes;
    AdcGains g;
    g.adc_range_V = adc_range;
    g.adc_resolution = adc_resolution;
    const bool telegraph = f.i16(a + 2, "a telegraph switch") != 0;
    // With the telegraph off the stored gain is ignored, and 1 leaves the product of gains
    // unchanged.
    g.telegraph_gain = telegraph ? f.f32(a + 6, "a telegraph gain") : 1.0;
    g.programmable_gain = f.f32(a + 28, "a programmable gain");
    g.instrument_scale_factor = f.f32(a + 40, "an instrument scale factor");
    g.instrument_offset = f.f32(a + 44, "an instrument offset");
    g.signal_gain = f.f32(a + 48, "a signal gain");
    g.signal_offset = f.f32(a + 52, "a signal offset");
    Channel channel;
    channel.name = string_at(strings, f.i32(a + 74, "a channel name"));
    channel.unit = string_at(strings, f.i32(a + 78, "a channel unit"));
    // A channel without a usable name is called after its number, so 3 becomes "IN 3".
    if (channel.name.empty()) channel.name = "IN " + std::to_string(f.i16(a, "a channel number"));
    // Float data get an empty scaling, which keeps one entry per channel for read_abf_samples.
    scaling.push_back(data_format == 0 ? adc_scaling(g, path, static_cast<int>(k)) : AdcScaling{});
    channel.unit_per_step = data_format == 0 ? scaling.back().factor : 0.0;
    channel.offset = data_format == 0 ? scaling.back().shift : 0.0;
    rec.channels.push_back(channel);
  }

  const SectionEntry dac = section(f, Dac, 46);
  // There is no lower limit: a file without command channels is accepted.
  if (dac.count > 16) {
    fail(path, "the file names " + std::to_string(dac.count) +
                   " command channels; a digitiser has at most 16");
  }
  const SectionEntry epochs = section(f, EpochPerDac, 30);
  const SectionEntry user_lists = section(f, UserLists, 12);
  for (std::int64_t k = 0; k < dac.count; ++k) {
    const std::uint64_t d = dac.offset + static_cast<std::uint64_t>(k) * dac.entry_bytes;
    CommandWaveform w;
    // The number comes from the file and may differ from k. Epochs and user lists are matched by
    // this number, not by the entry's position.
    w.dac = f.i16(d, "a command channel number");
    w.holding_level = f.f32(d + 12, "a holding level");
    w.name = string_at(strings, f.i32(d + 24, "a command channel name"));
    w.unit = string_at(strings, f.i32(d + 28, "a command channel unit"));
    const bool enabled = f.i16(d + 40, "a waveform switch") != 0;
    const std::int16_t source = f.i16(d + 42, "a waveform source");
    w.is_epoch_driven = enabled && source == kWaveformFromEpochs;
    w.is_stimulus_file = enabled && source == kWaveformFromFile;
    w.holds_last_level = f.i16(d + 44, "an inter-sweep level") != 0;
    // The epochs of all commands share one section, so it is scanned in full for each command;
    // those that match keep their file order.
    for (std::int64_t e = 0; e < epochs.count; ++e) {
      const std::uint64_t o = epochs.offset + static_cast<std::uint64_t>(e) * epochs.entry_bytes;
      if (f.i16(o + 2, "an epoch's command channel") != w.dac) continue;
      Epoch epoch;
      epoch.number = f.i16(o, "an epoch number");
      epoch.type = static_cast<EpochType>(f.i16(o + 4, "an epoch type"));
      // Entries that are Off are left out before their levels and durations are read, so
      // check_epochs does not judge them.
      if (epoch.type == EpochType::Off) continue;
      epoch.init_level = f.f32(o + 6, "an epoch level");
      epoch.level_increment = f.f32(o + 10, "an epoch level increment");
      epoch.init_duration = f.i32(o + 14, "an epoch duration");
      epoch.duration_increment = f.i32(o + 18, "an epoch duration increment");
      epoch.pulse_period = f.i32(o + 22, "an epoch pulse period");
      epoch.pulse_width = f.i32(o + 26, "an epoch pulse width");
      w.epochs.push_back(epoch);
    }
    // User list entries: command channel, switch, parameter code, repeat, value list string.
    // An entry is kept whatever its switch says: lists in effect have been found with it off.
    for (std::int64_t u = 0; u < user_lists.count; ++u) {
      const std::uint64_t o =
          user_lists.offset + static_cast<std::uint64_t>(u) * user_lists.entry_bytes;
      if (f.i16(o, "a user list's command channel") != w.dac) continue;
      const bool is_on = f.i16(o + 2, "a user list switch") != 0;
      std::string values = string_at(strings, f.i32(o + 8, "a user list's values"));
      // An entry that is off and has no values says nothing and is dropped.
      if (!is_on && values.empty()) continue;
      // An off entry fills an empty place but does not replace a list already held, while an entry
      // that is on replaces whatever is there. Off then on, or on then off, both end with the list
      // that is on; of two that are on, the later stays.
      if (w.user_list && !is_on) continue;  // one list a command; the switched-on one first
      w.user_list = make_user_list(f.i16(o + 4, "a user list's parameter"), is_on,
                                   f.i16(o + 6, "a user list's repeat") != 0, values);
    }
    check_epochs(path, w);
    // The size before the push is the index this command will get. If the entries are numbered 2
    // and 5 and channel 5 is active, the index is 1.
    if (w.dac == active_dac) rec.active_command = static_cast<int>(rec.commands.size());
    rec.commands.push_back(std::move(w));
  }

  // No minimum entry size is asked for, because the size is compared with the data format below.
  const SectionEntry data = section(f, Data, 0);
  AbfDataLayout layout;
  layout.offset = data.offset;
  layout.sample_count = static_cast<std::uint64_t>(data.count);
  layout.bytes_per_sample = data_format == 0 ? 2 : data_format == 1 ? 4 : 0;
  // An unknown format gives 0 bytes per sample; when samples are present, their entry size must
  // equal the size the format implies.
  if (data.count > 0 && data.entry_bytes != static_cast<std::uint64_t>(layout.bytes_per_sample)) {
    fail(path, "the data section's sample size (" + std::to_string(data.entry_bytes) +
                   " bytes) does not match its data format (" + std::to_string(data_format) + ")");
  }
  layout.is_gap_free = mode == kGapFreeMode;
  layout.is_event_driven = mode == kVariableLengthMode;
  layout.samples_per_episode = samples_per_episode;
  layout.episodes = episodes;
  if (layout.is_event_driven) {
    // Each event's length is an entry of the synch array.
    const SectionEntry synch = section(f, SynchArray, 8);
    // section has already refused entries shorter than 8 bytes. Longer ones are refused here,
    // because read_event_lengths steps by exactly 8.
    if (synch.count > 0 && synch.entry_bytes != 8) {
      fail(path,
           "the synch array has entries of " + std::to_string(synch.entry_bytes) + " bytes, not 8");
    }
    layout.event_lengths =
        read_event_lengths(f, synch.offset, static_cast<std::uint64_t>(synch.count));
  }
  // The commands and their user lists must be in rec by now: read_abf_samples asks
  // needs_recorded_command about them before it limits itself to one channel.
  read_abf_samples(f, layout, scaling, rec, request);
  settle_user_lists(rec);
  // Stays after read_abf_samples, which sets the sweep count used to work out each epoch's final
  // level.
  check_command_levels(rec);
  return rec;
}

}  // namespace kv::rec
