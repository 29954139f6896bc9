/*
 * Answers queries over a database of IR codes, from device types and brands down to the words of
 * one code. The constructor opens the source and loads devices, types and makers into memory,
 * ending either open or failed with an error code; each query checks that state first. Types,
 * brands and code sets are joined in memory, while functions and codes go through ForEachCode,
 * which asks the source for the code table again. A cancelled wait sets a flag that silences the
 * read warnings and stays set.
 */
#include "kestro/ircodedb/jet_database.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

#include "kestro/ircodedb/ir_strings.h"

namespace kestro::ircodedb {

namespace {

const std::vector<std::string> kDeviceColumns = {"DeviceID", "DeviceTypeID", "ManufacturerID", "Model"};
const std::vector<std::string> kTypeColumns = {"DeviceTypeID", "Name"};
const std::vector<std::string> kMakerColumns = {"ID", "Name"};
const std::vector<std::string> kCodeColumns = {"DeviceID", "FunctionID", "Label", "Details",
                                               "Carrier", "OnceCounter", "RepeatCounter", "IRCode"};
// Must follow the order of kCodeColumns, since these values index the cells of its rows.
enum CodeColumn { cDevice, cFunction, cLabel, cDetails, cCarrier, cOnce, cRepeat, cIRCode };
// What each column is read as: the ids and counters whole numbers, the rest texts.
constexpr JetColumnKind kInt = JetColumnKind::kInteger, kText = JetColumnKind::kText;

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// An integer cell; NULL, empty or not a number is nothing, and so is a number past 64 bits unless
// `clamp` asks for the nearest 64-bit number in its place.
std::optional<long long> Int(const std::optional<std::string>& cell, bool clamp = false) {
  if (!cell) return std::nullopt;
  const std::string t = Trim(*cell);
  if (t.empty()) return std::nullopt;
  // strtoll sets errno only on an error, so a value left by an earlier call must be cleared first.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  // Anything after the digits rejects the whole cell: "12a" and "3.5" both give nothing.
  if (*end != '\0' || (errno != 0 && !(errno == ERANGE && clamp))) return std::nullopt;
  return v;
}
long long IntOr0(const std::optional<std::string>& cell) { return Int(cell).value_or(0); }
std::string Text(const std::optional<std::string>& cell) { return cell.value_or(std::string()); }

// Case-insensitive first, as the engine's text order.
int CompareText(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Texts that differ only in case still get a fixed order, "TV" before "tv", so 0 means
  // identical. The sorts below rely on this to bring equal rows together.
  return a.compare(b);
}

// Nothing at the path (or a folder on it is missing).
bool Missing(const std::string& path) {
  struct stat st;
  // Other failures, such as a folder that may not be searched, do not count as missing.
  return ::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace

std::string JetOpeningMessage(const std::string& path, const std::string& detail, bool missing) {
  const std::string sentence = missing ? " does not exist"
                                       : " cannot be read: it is damaged or is not a database of IR codes";
  return "The IR code database " + path + sentence + (detail.empty() ? std::string() : "\n\n" + detail);
}

// Fills `words`, which must have room for kCodeWords entries, with four header words, the burst
// numbers and two closing zeros. On false, `error` is set and `words` may already be partly
// written.
bool DecodeCodeRow(const std::optional<std::string>& details, const std::optional<std::string>& carrier,
                   const std::optional<std::string>& once, const std::optional<std::string>& repeat,
                   const std::optional<std::string>& irCode, uint16_t* words, std::string& error) {
  const std::string d = Trim(Text(details));
  // Drops the first two characters and reads the rest as hex, so "0x0015" gives 21; a text of two
  // characters or fewer gives 0.
  const std::string hex = d.size() > 2 ? d.substr(2) : std::string();
  words[0] = static_cast<uint16_t>(std::strtoul(hex.c_str(), nullptr, 16));
  words[1] = static_cast<uint16_t>(IntOr0(carrier));
  // The counters are checked against the buffer before any sum: n = (once + repeat) x 2 words,
  // the four before them and the two zero words after must fit.
  constexpr unsigned long long kMostPairs = (kCodeWords - 6) / 2;
  // Clamping keeps a number past 64 bits huge, so the check below refuses it; without it the
  // counter would pass as 0.
  const long long o = Int(once, true).value_or(0), r = Int(repeat, true).value_or(0);
  // Repeat is compared with what once leaves over: were the limit 100, once 60 would allow repeat
  // up to 40. This way huge counters cannot overflow a sum.
  if (o < 0 || r < 0 || static_cast<unsigned long long>(o) > kMostPairs ||
      static_cast<unsigned long long>(r) > kMostPairs - static_cast<unsigned long long>(o)) {
    error = "The IR code's counters do not fit an IR code (once " + std::to_string(o) +
            ", repeat " + std::to_string(r) + ")";
    return false;
  }
  words[2] = static_cast<uint16_t>(o);
  words[3] = static_cast<uint16_t>(r);
  // Once 2 and repeat 3 give n = 10: the numbers fill words[4] to words[13] and the zeros go to 14
  // and 15.
  const size_t n = 2 * (static_cast<size_t>(o) + static_cast<size_t>(r));
  const std::string text = Trim(Text(irCode));
  const char* p = text.c_str();
  size_t got = 0;
  while (got < n && 4 + got < kCodeWords - 2) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(p, &end, 10);
    // No number could be read, at the text's end or at a mark such as a comma; the count check
    // below then reports the shortage. Numbers beyond n are ignored.
    if (end == p) break;
    words[4 + got++] = static_cast<uint16_t>(v);
    p = end;
  }
  if (got < n) {
    error = "The IR code holds " + std::to_string(got) + " of the " + std::to_string(n) +
            " numbers its counters require";
    return false;
  }
  words[4 + n] = 0;
  words[5 + n] = 0;
  return true;
}

struct CDaoIRCodeDatabase::Tables {
  struct Device {
    std::optional<long long> id, type, maker;
    std::string model;
  };
  std::vector<Device> devices;
  // Multimaps keep repeated ids, so a duplicate type or maker row multiplies the results as it
  // would in a database join.
  std::multimap<long long, std::string> typeNames;   // DeviceTypeID -> Name
  std::multimap<long long, std::string> makerNames;  // ID -> Name
};

CDaoIRCodeDatabase::CDaoIRCodeDatabase(const std::string& path, IIRCodeNotifier& notifier,
                                       std::unique_ptr<IJetSource> source)
    : notifier_(notifier), source_(std::move(source)), tables_(std::make_unique<Tables>()) {
  m_nLastError = 0;
  m_nState = kJetOpen;
  std::string error;
  auto fail = [&](int code) {
    // A cancel during the opening replaces whatever error it caused and shows no warning.
    if (cancelled_)
      code = kJetErrorCancelled;
    else
      notifier_.Warning(JetOpeningMessage(path, error, code == kJetErrorNoFile && Missing(path)));
    m_nLastError = code;
    m_nState = kFailed;
    // Drops the rows loaded before the failure.
    tables_ = std::make_unique<Tables>();
  };
  if (source_)
    source_->SetWaiting([this] {
      // Once cancelled, the notifier is not asked again and each later wait is refused too.
      if (!cancelled_ && !notifier_.Waiting()) cancelled_ = true;
      return !cancelled_;
    });
  // Must come before Open: MdbSource reads the announced tables there in one go and serves later
  // ReadTable calls with the same name and columns from memory.
  if (source_)
    // Each table's first columns are its key (for IR Codes the code set and the function).
    source_->Expect({{"Devices", kDeviceColumns, 1, {kInt, kInt, kInt, kText}},
                     {"Device Types", kTypeColumns, 1, {kInt, kText}},
                     {"Manufacturers", kMakerColumns, 1, {kInt, kText}},
                     {"IR Codes", kCodeColumns, 2, {kInt, kInt, kText, kText, kInt, kInt, kInt, kText}}});
  if (!source_ || !source_->Open(path, error)) {
    if (error.empty()) error = "it cannot be opened";
    fail(source_ && source_->Damaged() ? kJetErrorDamaged : kJetErrorNoFile);
    return;
  }
  Tables& t = *tables_;
  // The chain stops at the first table that fails, so `error` describes that one.
  const bool ok =
      source_->ReadTable("Devices", kDeviceColumns, [&](const JetRow& r) {
        t.devices.push_back({Int(r[0]), Int(r[1]), Int(r[2]), Text(r[3])});
        return true;
      }, error) &&
      source_->ReadTable("Device Types", kTypeColumns, [&](const JetRow& r) {
        // A row without an id can never be joined and is left out.
        if (auto id = Int(r[0])) t.typeNames.emplace(*id, Text(r[1]));
        return true;
      }, error) &&
      source_->ReadTable("Manufacturers", kMakerColumns, [&](const JetRow& r) {
        if (auto id = Int(r[0])) t.makerNames.emplace(*id, Text(r[1]));
        return true;
      }, error) &&
      // The table and its columns are there; a source that reads it whole also checks its rows.
      source_->ReadTable("IR Codes", kCodeColumns, [](const JetRow&) { return false; }, error);
  // Damage is tested first because its messages may mention columns too. After that only the word
  // "column" in the source's message tells a missing column from a missing table.
  if (!ok)
    fail(source_->Damaged() ? kJetErrorDamaged
         : error.find("column") != std::string::npos ? kJetErrorNoColumn : kJetErrorNoTable);
}

// Defined here because deleting tables_ needs the complete Tables type.
CDaoIRCodeDatabase::~CDaoIRCodeDatabase() = default;

int CDaoIRCodeDatabase::GetDeviceTypes(CIRCodeList& list) {
  list.clear();
  if (m_nState != kJetOpen) return 0;
  const Tables& t = *tables_;
  // DISTINCT (DeviceName, DeviceTypeID) over Devices x Device Types x Manufacturers.
  std::vector<std::pair<std::string, long long>> rows;
  for (const auto& d : t.devices) {
    // A device counts only if its maker is known; an unknown type gives an empty range below and
    // adds nothing.
    if (!d.type || !d.maker || t.makerNames.count(*d.maker) == 0) continue;
    auto range = t.typeNames.equal_range(*d.type);
    for (auto it = range.first; it != range.second; ++it) rows.emplace_back(it->second, *d.type);
  }
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    const int c = CompareText(a.first, b.first);
    return c != 0 ? c < 0 : a.second < b.second;
  });
  // unique removes neighbours only, so it depends on the sort above. Ten devices of one type and
  // name leave one entry.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (const auto& r : rows) list.emplace_back(static_cast<int>(r.second), r.first, 1);
  return static_cast<int>(list.size());
}

int CDaoIRCodeDatabase::GetBrands(int deviceType, CIRCodeList& list) {
  list.clear();
  if (m_nState != kJetOpen) return 0;
  const Tables& t = *tables_;
  // DISTINCT (BrandID, BrandName, DeviceID = the type) where the type matches.
  std::vector<std::tuple<long long, std::string>> rows;
  for (const auto& d : t.devices) {
    if (!d.type || *d.type != deviceType || !d.maker || t.typeNames.count(*d.type) == 0) continue;
    auto range = t.makerNames.equal_range(*d.maker);
    for (auto it = range.first; it != range.second; ++it) rows.emplace_back(*d.maker, it->second);
  }
  // Orders by brand id first, then by name, so the list is not alphabetical.
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    if (std::get<0>(a) != std::get<0>(b)) return std::get<0>(a) < std::get<0>(b);
    return CompareText(std::get<1>(a), std::get<1>(b)) < 0;
  });
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (const auto& r : rows) list.emplace_back(static_cast<int>(std::get<0>(r)), std::get<1>(r), 1);
  return static_cast<int>(list.size());
}

int CDaoIRCodeDatabase::GetCodeSets(int deviceType, int brand, CIRCodeList& list) {
  list.clear();
  if (m_nState != kJetOpen) return 0;
  const Tables& t = *tables_;
  for (const auto& d : t.devices) {
    if (!d.type || *d.type != deviceType || !d.maker || *d.maker != brand || !d.id) continue;
    // Duplicates stay: two type rows and one maker row with matching ids list the model twice, and
    // a zero count on either side drops it.
    const size_t joins = t.typeNames.count(*d.type) * t.makerNames.count(*d.maker);
    for (size_t i = 0; i < joins; ++i) list.emplace_back(static_cast<int>(*d.id), d.model, 1);
  }
  return static_cast<int>(list.size());
}

// Hands each code row of the device to `row`, which returns false to stop early. The result is
// false only when the table could not be read; stopping early or finding no device still gives
// true.
bool CDaoIRCodeDatabase::ForEachCode(int deviceType, int device,
                                     const std::function<bool(const JetRow&)>& row) {
  const Tables& t = *tables_;
  // How many joined Devices rows an IR Codes row of this device meets.
  size_t joins = 0;
  for (const auto& d : t.devices) {
    if (!d.id || *d.id != device || !d.type || *d.type != deviceType || !d.maker) continue;
    joins += t.typeNames.count(*d.type) * t.makerNames.count(*d.maker);
  }
  if (joins == 0) return true;
  std::string error;
  const bool ok = source_->ReadTable("IR Codes", kCodeColumns, [&](const JetRow& r) {
    const auto id = Int(r[cDevice]);
    if (!id || *id != device) return true;
    // Repeats the row once per joined device row, so a callback may see the same row several
    // times.
    for (size_t i = 0; i < joins; ++i)
      if (!row(r)) return false;
    return true;
  }, error);
  if (!ok && !cancelled_) notifier_.Warning(error);
  return ok;
}

int CDaoIRCodeDatabase::GetFunctions(int deviceType, int device, CIRCodeList& list) {
  list.clear();
  if (m_nState != kJetOpen) return 0;
  ForEachCode(deviceType, device, [&](const JetRow& r) {
    list.emplace_back(static_cast<int>(IntOr0(r[cFunction])), Text(r[cLabel]), 1);
    return true;
  });
  return static_cast<int>(list.size());
}

// Returns false without a warning when the function is not found; a row that is found but cannot
// be decoded warns.
bool CDaoIRCodeDatabase::GetCode(int deviceType, int device, int function, uint16_t* words) {
  if (m_nState != kJetOpen) return false;
  std::optional<JetRow> found;
  ForEachCode(deviceType, device, [&](const JetRow& r) {
    const auto f = Int(r[cFunction]);
    if (!f || *f != function) return true;
    // The first matching row wins. It is copied so that it can be decoded after the scan has
    // ended.
    found = r;
    return false;
  });
  if (!found) return false;
  const JetRow& r = *found;
  std::string error;
  if (!DecodeCodeRow(r[cDetails], r[cCarrier], r[cOnce], r[cRepeat], r[cIRCode], words, error)) {
    notifier_.Warning(error);
    return false;
  }
  return true;
}

}  // namespace kestro::ircodedb
