#pragma once
// Small text routines of the firmware. Each Format routine writes a zero-terminated 8-bit text into
// a buffer of the caller that holds at least kFormatBufferSize bytes (every text they make fits).

#include <cstddef>
#include <cstdint>

namespace kestro::firmware {

constexpr size_t kFormatBufferSize = 24;

// "%d.%d" of value / 10 and value % 10 with tenths, else "%d".
void FormatNumber(char* buffer, int16_t value, bool tenths);
// "[%d/%d]" with brackets, "%d/%d" without.
void FormatFraction(char* buffer, int16_t a, int16_t b, bool brackets);
// Format bit 2 set: "%2d:%02d" (24-hour form); else "%02d:%02d" of the hour 1 to 12 (0 as 12) and
// the minute, then "am" before minute 720 and "pm" from 720 on.
void FormatClock(char* buffer, int16_t minutes, int format);
// "Mon" to "Sun" for 0 to 6; other days give an empty text.
void FormatWeekday(char* buffer, int day);

// "IR", "RF1" to "RF4" for 0 to 4; else "Error: channel unknown".
const char* RfChannelName(int channel);
void FormatRfChannel(char* buffer, int channel);
// "None", "ID1" to "ID16" for 0 to 16; else "Error: extender unknown".
const char* ExtenderIdName(int id);
void FormatExtenderIdName(char* buffer, int id);
// "No Extender => IR"; for 1 to 16 "Extender ID", ten blanks and the hexadecimal digit of id - 1.
const char* ExtenderIdText(int id);
void FormatExtenderIdText(char* buffer, int id);
// "No Channel => IR"; for 1 to 4 "Channel", fifteen blanks and the digit of channel - 1.
const char* ChannelText(int channel);
void FormatChannelText(char* buffer, int channel);

// The one-character text of a key of the on-screen keyboard (layout 0 to 3, row 0 to 3, column 0
// to 11), or null when an index is out of range.
const char* KeyboardKeyText(int layout, int row, int column);

}  // namespace kestro::firmware
