// User lists: a protocol value (an epoch's level or duration, a train's period or width) taken
// sweep by sweep from a list the user typed instead of the epoch table's first value and
// increment, and the decision whether a list shaped the sweeps at all.
#pragma once

#include <string>

#include "recording/recording.h"

namespace kv::rec {

// The list as its header fields give it: the parameter code decoded, the values parsed.
// Values that are not numbers leave the list without values (and so never applied).
UserList make_user_list(int parameter, bool is_switched_on, bool repeats,
                        const std::string& values_text);

// The list's value for a sweep (numbered from 0): past the end of the list, the list again
// when it repeats, else its last value.
double user_list_value(const UserList& list, int sweep);

// "the user list of command Cmd 0 (epoch E's duration, values 5200,6000)"
std::string user_list_name(const CommandWaveform& command);

// The input channel recording a voltage command's output (the first voltage channel); -1 when
// none is recorded or the command is not a voltage.
int recorded_command_channel(const Recording& recording, const CommandWaveform& command);

// True when a user list may change a command's epochs and a channel records that command: the
// recorded trace then decides, and must be read with the measured channel.
bool needs_recorded_command(const Recording& header);

// Decides for every command's user list whether it shaped the sweeps: from the recorded
// command channel where it is held (the list or the table, whichever the trace follows),
// else from the list's switch; Unknown where neither can tell.
void settle_user_lists(Recording& recording);

}  // namespace kv::rec
