/*
 * Builds the bytes of a KVF header field by field and supplies the local time in the form its date
 * fields take. The order of the appends is the layout, so a field added, dropped or moved shifts
 * all that follow.
 */
#include "kestro/model/kvf_format.h"

#include <ctime>

#include "kestro/common/bytes.h"

namespace kestro {

std::atomic<uint32_t> g_nConfigurationSize{0};
std::atomic<uint32_t> g_nConfigurationLimit{0};
std::atomic<int> g_nConfigurationModelRow{0};

KVFDateTime KVFLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  KVFDateTime t;
  // std::tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes year 2024,
  // month 1.
  t.year = static_cast<uint16_t>(tm.tm_year + 1900);
  t.month = static_cast<uint8_t>(tm.tm_mon + 1);
  t.day = static_cast<uint8_t>(tm.tm_mday);
  t.hour = static_cast<uint8_t>(tm.tm_hour);
  t.minute = static_cast<uint8_t>(tm.tm_min);
  t.second = static_cast<uint8_t>(tm.tm_sec);
  return t;
}

std::vector<uint8_t> EncodeKVFHeader(const KVFHeader& h, bool longHeader) {
  std::vector<uint8_t> out;
  out.reserve(kKVFHeaderLong);
  // Block 1.
  AppendBE32(out, h.versionOffset);
  AppendBE32(out, 0);
  for (uint8_t b : {0x40, 0xA5, 0x5A, 0x40}) out.push_back(b);
  for (char c : {'_', 'K', 'V', 'F'}) out.push_back(static_cast<uint8_t>(c));
  AppendBE32(out, h.size);
  AppendBE16(out, h.written.year);
  out.push_back(h.written.month);
  out.push_back(h.written.day);
  out.push_back(0);
  out.push_back(h.written.hour);
  out.push_back(h.written.minute);
  out.push_back(h.written.second);
  AppendBE32(out, 0);
  // Block 2.
  for (char c : {'K', 'V', 'F', '\0'}) out.push_back(static_cast<uint8_t>(c));
  AppendBE32(out, h.formatId);
  AppendBE32(out, h.size);
  AppendBE32(out, h.headerLength);
  for (uint32_t first : h.firstGroup) AppendBE32(out, first);
  // Comes last, so the short header equals the long one without its final four bytes.
  if (longHeader) AppendBE32(out, h.lastTimer);
  return out;
}

}  // namespace kestro
