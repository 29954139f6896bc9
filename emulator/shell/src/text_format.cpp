/*
 * Turns numbers, times and small ids into display text. The Format functions write into the
 * caller's buffer, which must hold kFormatBufferSize bytes; snprintf cuts longer text and still
 * terminates it. The functions that return a pointer hand out constant strings or a static table,
 * so the caller must not free the result. An id outside its table gives an error text, an empty
 * string for a weekday, or null for a keyboard key.
 */
#include "kestro/firmware/text_format.h"

#include <cstdio>
#include <cstring>

namespace kestro::firmware {

namespace {

// The text goes through "%s" rather than serving as the format itself, so a percent sign in it
// would be copied literally.
void Copy(char* buffer, const char* text) { std::snprintf(buffer, kFormatBufferSize, "%s", text); }

const char* const kWeekdays[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kChannelNames[5] = {"IR", "RF1", "RF2", "RF3", "RF4"};
// Indexed like kChannelNames, but the number shown is one lower than the index: channel 1 is "RF1"
// there and "Channel 0" here.
const char* const kChannelTexts[5] = {
    "No Channel => IR",
    "Channel               0",
    "Channel               1",
    "Channel               2",
    "Channel               3",
};
const char* const kExtenderNames[17] = {"None", "ID1",  "ID2",  "ID3",  "ID4",  "ID5",
                                        "ID6",  "ID7",  "ID8",  "ID9",  "ID10", "ID11",
                                        "ID12", "ID13", "ID14", "ID15", "ID16"};
// The digit shown is the id less one, in hexadecimal: id 1 shows 0, id 11 shows A and id 16 shows
// F. Id 0 stands for no extender.
const char* const kExtenderTexts[17] = {
    "No Extender => IR",      "Extender ID          0", "Extender ID          1",
    "Extender ID          2", "Extender ID          3", "Extender ID          4",
    "Extender ID          5", "Extender ID          6", "Extender ID          7",
    "Extender ID          8", "Extender ID          9", "Extender ID          A",
    "Extender ID          B", "Extender ID          C", "Extender ID          D",
    "Extender ID          E", "Extender ID          F",
};
constexpr const char* kChannelUnknown = "Error: channel unknown";
constexpr const char* kExtenderUnknown = "Error: extender unknown";

// The keys of the on-screen keyboard, as 8-bit character codes.
const unsigned char kKeys[4][4][12] = {
    {{0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0x2D, 0x3D},
     {0x71, 0x77, 0x65, 0x72, 0x74, 0x79, 0x75, 0x69, 0x6F, 0x70, 0x5B, 0x5D},
     {0x60, 0x61, 0x73, 0x64, 0x66, 0x67, 0x68, 0x6A, 0x6B, 0x6C, 0x3B, 0x27},
     {0x20, 0x7A, 0x78, 0x63, 0x76, 0x62, 0x6E, 0x6D, 0x2C, 0x2E, 0x2F, 0x5C}},
    {{0x21, 0x40, 0x23, 0x24, 0x25, 0x5E, 0x26, 0x2A, 0x28, 0x29, 0x5F, 0x2B},
     {0x51, 0x57, 0x45, 0x52, 0x54, 0x59, 0x55, 0x49, 0x4F, 0x50, 0x7B, 0x7D},
     {0x7E, 0x41, 0x53, 0x44, 0x46, 0x47, 0x48, 0x4A, 0x4B, 0x4C, 0x3A, 0x22},
     {0x20, 0x5A, 0x58, 0x43, 0x56, 0x42, 0x4E, 0x4D, 0x3C, 0x3E, 0x3F, 0x7C}},
    {{0x85, 0x86, 0x87, 0x89, 0xB3, 0xA0, 0x99, 0x9B, 0xAB, 0xA9, 0x8F, 0xAC},
     {0x8B, 0xF7, 0xAE, 0xB6, 0xBA, 0xAA, 0xA2, 0xBE, 0xB1, 0xB7, 0x95, 0x97},
     {0x7F, 0x80, 0x81, 0x83, 0x8D, 0x8E, 0x9E, 0xAD, 0xD7, 0xAF, 0xB0, 0xA7},
     {0xA4, 0x96, 0xA5, 0xA6, 0xA3, 0xB2, 0xB9, 0xBB, 0xBC, 0xBD, 0x90, 0x9D}},
    {{0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB},
     {0xCC, 0xCD, 0xCE, 0xCF, 0xE3, 0xF0, 0xF1, 0xFE, 0xE5, 0xE6, 0xEC, 0xED},
     {0xF5, 0xF8, 0xFD, 0xFF, 0xE0, 0xE1, 0xE2, 0xE4, 0xE7, 0xE8, 0xE9, 0xEA},
     {0xEB, 0xEE, 0xEF, 0xF2, 0xF3, 0xF4, 0xF6, 0xF9, 0xFA, 0xFB, 0xFC, 0xDF}},
};

// One zero-terminated text per key, made from the table on first use.
struct KeyTexts {
  // The last dimension holds the character and its terminator, so a pointer to an entry is a
  // complete C string.
  char text[4][4][12][2];
  KeyTexts() {
    for (int l = 0; l < 4; ++l)
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 12; ++c) {
          // Codes above 0x7F turn negative where char is signed; code that compares them with the
          // table must convert back to unsigned char.
          text[l][r][c][0] = static_cast<char>(kKeys[l][r][c]);
          text[l][r][c][1] = 0;
        }
  }
};

}  // namespace

void FormatNumber(char* buffer, int16_t value, bool tenths) {
  if (tenths) {
    std::snprintf(buffer, kFormatBufferSize, "%d.%d", value / 10, value % 10);
  } else {
    std::snprintf(buffer, kFormatBufferSize, "%d", value);
  }
}

void FormatFraction(char* buffer, int16_t a, int16_t b, bool brackets) {
  // With 3 and 12 this gives "[3/12]" with brackets and "3/12" without.
  std::snprintf(buffer, kFormatBufferSize, brackets ? "[%d/%d]" : "%d/%d", a, b);
}

void FormatClock(char* buffer, int16_t minutes, int format) {
  // Bit 1 of the format selects the 24-hour clock, whose hour is padded with a space: 545 minutes
  // gives " 9:05".
  if (format & 2) {
    std::snprintf(buffer, kFormatBufferSize, "%2d:%02d", minutes / 60, minutes % 60);
    return;
  }
  // On the 12-hour clock, hour 0 is written as 12: 0 minutes gives "12:00am", 720 gives "12:00pm"
  // and 780 gives "01:00pm".
  int hour = (minutes / 60) % 12;
  if (hour == 0) hour = 12;
  std::snprintf(buffer, kFormatBufferSize, "%02d:%02d%s", hour, minutes % 60, minutes < 720 ? "am" : "pm");
}

// Day 0 is Monday.
void FormatWeekday(char* buffer, int day) { Copy(buffer, day >= 0 && day < 7 ? kWeekdays[day] : ""); }

const char* RfChannelName(int channel) {
  return channel >= 0 && channel <= 4 ? kChannelNames[channel] : kChannelUnknown;
}
void FormatRfChannel(char* buffer, int channel) { Copy(buffer, RfChannelName(channel)); }

const char* ExtenderIdName(int id) { return id >= 0 && id <= 16 ? kExtenderNames[id] : kExtenderUnknown; }
void FormatExtenderIdName(char* buffer, int id) { Copy(buffer, ExtenderIdName(id)); }

const char* ExtenderIdText(int id) { return id >= 0 && id <= 16 ? kExtenderTexts[id] : kExtenderUnknown; }
void FormatExtenderIdText(char* buffer, int id) { Copy(buffer, ExtenderIdText(id)); }

const char* ChannelText(int channel) {
  return channel >= 0 && channel <= 4 ? kChannelTexts[channel] : kChannelUnknown;
}
void FormatChannelText(char* buffer, int channel) { Copy(buffer, ChannelText(channel)); }

const char* KeyboardKeyText(int layout, int row, int column) {
  // Built once, on the first call, and kept in static storage, so returned pointers stay valid
  // between calls.
  static const KeyTexts texts;
  if (layout < 0 || layout > 3 || row < 0 || row > 3 || column < 0 || column > 11) return nullptr;
  return texts.text[layout][row][column];
}

}  // namespace kestro::firmware
