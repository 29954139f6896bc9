/*
 * Holds a picture as a device record, in grey or colour form, and derives everything else from it.
 * The constructors read a BMP file, a stream or a memory block and convert to the current model's
 * form. Failures are left in m_nLoadError with no record stored, so callers check that after
 * construction. The drawable image is decoded on demand, and the record can be had in the other
 * form through one shared conversion buffer.
 */
#include "kestro/model/dov_bitmap.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "kestro/common/bmp_file.h"
#include "kestro/common/bytes.h"
#include "kestro/common/device_image.h"
#include "kestro/model/binary_stream.h"
#include "kestro/model/model_context.h"
#include "kestro/platform/regular_file_stream.h"
#include "kestro/resources/sample_picture.h"

namespace kestro {
namespace {

constexpr int kMaxBitmapWidth = 240;

// The current model shows colour while a grey model's configuration is read.
bool ReadingGreyIntoColour(const IModelContext& ctx) {
  const DeviceModelInfo* reading = ctx.KnownReadingModel();
  return ctx.IsColour() && reading && !reading->isColour;
}

// Whether the records being read were made for a colour model: the file's model, else the current.
bool ReadingColour(const IModelContext& ctx) {
  const DeviceModelInfo* reading = ctx.KnownReadingModel();
  return reading ? reading->isColour : ctx.IsColour();
}

uint8_t LevelIndex(const IModelContext& ctx, int level) {
  // A level colour that doesn't fit a palette byte falls back to index 0, which keeps later
  // palette lookups within one byte.
  const int index = ctx.GreyLevelColour(level);
  return static_cast<uint8_t>(index < 0 || index > 255 ? 0 : index);
}

// The colours grey images show: the application's conversion colours while a grey configuration is
// read into a colour model, else the four fixed greys.
std::array<Rgb, 4> GreyColours(const IModelContext& ctx) {
  if (!ReadingGreyIntoColour(ctx)) return GreyLevelColours();
  std::array<Rgb, 4> colours{};
  for (int level = 0; level < 4; ++level) colours[level] = DevicePalette()[LevelIndex(ctx, level)];
  return colours;
}

// An 8-bit palette-index record (the colour form).
bool IsEightBitRecord(const std::vector<uint8_t>& record) {
  // The length is checked first because the depth and form are read out of the header.
  return record.size() >= kDeviceImageHeaderSize && GetDeviceBitmapDepth(record.data()) == 8 &&
         IsColourDeviceBitmap(record.data());
}

// Wrap-around sum of the record as little-endian 32-bit words; a last partial word is filled with 0.
uint32_t RecordChecksum(const std::vector<uint8_t>& record) {
  // For the bytes 01 00 00 00 02 03 the full word gives 1 and the padded tail 0x0302, so the sum
  // is 771.
  uint32_t sum = 0;
  size_t i = 0;
  for (; i + 4 <= record.size(); i += 4) sum += ReadLE32(record.data() + i);
  uint8_t tail[4] = {0, 0, 0, 0};
  for (size_t k = 0; i + k < record.size(); ++k) tail[k] = record[i + k];
  if (i < record.size()) sum += ReadLE32(tail);
  return sum;
}

}  // namespace

// Loads in one of three ways: as grey for a grey model, as grey levels turned into colours when a
// grey configuration is read into a colour model, or as plain colour. In preview mode the path is
// not opened at all and a built-in sample takes its place.
CDovBitmap::CDovBitmap(const std::string& bmpPath) : m_path(bmpPath) {
  const IModelContext& ctx = ModelContext();
  BitmapLoadOptions options;
  options.limits = BmpLimits{1, 1, kMaxBitmapWidth, ctx.GetScreenHeight()};
  if (!ctx.IsColour()) {
    options.mode = BmpColourMode::Grey;
  } else if (ReadingGreyIntoColour(ctx)) {
    options.mode = BmpColourMode::GreyAsColours;
    options.levelColours = GreyColours(ctx);
  } else {
    options.mode = BmpColourMode::Colour;
  }
  Image image;
  BitmapError error;
  if (ctx.ShowsGreyPreview()) {
    // The conversion dialog's sample, shown in the colours the grey levels become.
    if (ctx.IsColour()) {
      options.mode = BmpColourMode::GreyAsColours;
      for (int level = 0; level < 4; ++level)
        options.levelColours[static_cast<size_t>(level)] = DevicePalette()[LevelIndex(ctx, level)];
    }
    const std::vector<uint8_t> sample = SamplePictureBmp();
    error = LoadBitmapData(sample.data(), sample.size(), options, &image, &m_loadReason);
  } else {
    std::string openError;
    const platform::FileStream file = platform::OpenRegularStream(bmpPath, nullptr, &openError);
    error = LoadBitmapStream(file.get(), options, &image, &m_loadReason);
    // Set after the load attempt, so the reason for the failed open replaces whatever the loader
    // reported for the missing stream.
    if (!file) m_loadReason = openError;
  }
  if (error == kBitmapOk) {
    std::vector<uint8_t> record = ctx.IsColour()
                                      ? GdiToColourDeviceBitmap(image, false, &error)
                                      : GdiToDeviceBitmap(image, kDepthAsCounted, false, &error);
    if (error == kBitmapOk) {
      // The decoded picture is kept, which spares GetImage from decoding the record again.
      m_image = std::make_unique<Image>(std::move(image));
      SetRecord(std::move(record));
    }
  }
  m_nLoadError = error;
}

// Reads the header first, since it holds the size of the entire record, and then the rest. A
// stream that ends early leaves the bitmap empty with kBitmapCannotRead.
CDovBitmap::CDovBitmap(CBinaryStream& stream) {
  uint8_t header[kDeviceImageHeaderSize];
  if (!stream.ReadExact(header, sizeof header)) {
    m_nLoadError = kBitmapCannotRead;
    return;
  }
  const uint16_t size = GetDeviceBitmapSize(header);
  // The size includes the header. A smaller value would make the subtraction below wrap to a huge
  // count and the header copy overrun the vector.
  if (size < kDeviceImageHeaderSize) {
    m_nLoadError = kBitmapCannotRead;
    return;
  }
  std::vector<uint8_t> record(size);
  std::copy(header, header + sizeof header, record.begin());
  if (!stream.ReadExact(record.data() + sizeof header, size - sizeof header)) {
    m_nLoadError = kBitmapCannotRead;
    return;
  }
  ReadRecord(record.data(), record.size(), ReadingColour(ModelContext()));
}

CDovBitmap::CDovBitmap(const uint8_t* data, size_t available) {
  ReadRecord(data, available, ReadingColour(ModelContext()));
}

CDovBitmap::CDovBitmap(const uint8_t* data, size_t available, bool sourceColour) {
  ReadRecord(data, available, sourceColour);
}

CDovBitmap::~CDovBitmap() {
  // A bitmap still referenced elsewhere is a programming error; it may surface on a worker thread,
  // so it is never shown to the user.
  if (GetRefCount() != 0) {
    std::fprintf(stderr, "kestro: Error, delete from bitmap, while refcount != 0 (%d)\n",
                 static_cast<int>(GetRefCount()));
    assert(!"bitmap deleted while still referenced");
  }
}

// Checks the record, then stores it in the current model's form. Grey into colour maps the four
// levels to palette indices, colour into grey goes through a decoded image, and equal forms are
// copied as they are.
void CDovBitmap::ReadRecord(const uint8_t* data, size_t available, bool sourceColour) {
  const IModelContext& ctx = ModelContext();
  DeviceImageInfo info;
  BitmapError error = CheckDeviceBitmap(data, available, &info);
  if (error != kBitmapOk) {
    m_nLoadError = error;
    return;
  }
  std::vector<uint8_t> record;
  if (ctx.IsColour() && !sourceColour) {
    const std::array<uint8_t, 4> indices = {LevelIndex(ctx, 0), LevelIndex(ctx, 1),
                                            LevelIndex(ctx, 2), LevelIndex(ctx, 3)};
    record = GreyDeviceBitmapToColour(data, available, indices, &error);
  } else if (!ctx.IsColour() && sourceColour) {
    const Image image = ColourDeviceBitmapToGdi(data, available, GreyLevelColours(), &error);
    if (error == kBitmapOk) record = GdiToDeviceBitmap(image, kDepthAsCounted, false, &error);
  } else {
    // Only the record's own size is copied; `available` may be larger when more data follows in
    // the same block.
    record.assign(data, data + info.size);
  }
  m_nLoadError = error;
  if (error == kBitmapOk) SetRecord(std::move(record));
}

void CDovBitmap::SetRecord(std::vector<uint8_t> record) {
  // The record goes in first because the size, dimensions and checksum are all taken from m_data.
  // The caller must pass a complete record, as its header is read without a check.
  m_data = std::move(record);
  m_nSize = static_cast<uint32_t>(m_data.size());
  m_nWidth = GetDeviceBitmapWidth(m_data.data());
  m_nHeight = GetDeviceBitmapHeight(m_data.data());
  m_nChecksum = RecordChecksum(m_data);
}

bool CDovBitmap::IsEqual(const CDovBitmap* other) const {
  if (other == this) return true;
  if (!other) return false;
  // The size and checksum rule out most differences cheaply, but different records can have the
  // same sum, so the bytes decide.
  return m_nSize == other->m_nSize && m_nChecksum == other->m_nChecksum && m_data == other->m_data;
}

// Decodes on first use and keeps the result. It returns null when there is no record or decoding
// fails, and a failure is not remembered, so the next call tries again. The pointer is good only
// until FreeGdiCache.
const Image* CDovBitmap::GetImage() {
  if (!m_image && !m_data.empty()) {
    BitmapError error = kBitmapOk;
    Image image = DeviceBitmapToImage(m_data.data(), m_data.size(), GreyColours(ModelContext()),
                                      DeviceImageRules::Colour, &error);
    if (error == kBitmapOk) m_image = std::make_unique<Image>(std::move(image));
  }
  return m_image.get();
}

void CDovBitmap::FreeGdiCache() {
  m_image.reset();
  m_drawCache.reset();
}

// A colour model's records may be of either form (the colour layouts carry both); a grey model's
// are grey unless an 8-bit record came in from elsewhere.
bool CDovBitmap::HoldsGreyForm() const { return !ModelContext().IsColour() && !IsEightBitRecord(m_data); }

// The exact opposite of HoldsGreyForm, so for a given bitmap one of the two data getters returns
// the record itself and the other converts.
bool CDovBitmap::HoldsColourForm() const { return ModelContext().IsColour() || IsEightBitRecord(m_data); }

// When a conversion is needed, the result lives in m_converted, which GetColourData uses too. The
// returned reference shows new contents after the next conversion, so callers that need the bytes
// for longer must copy them.
const std::vector<uint8_t>& CDovBitmap::GetGreyData() {
  if (HoldsGreyForm()) return m_data;
  const Image* image = GetImage();
  m_converted = image ? GdiToDeviceBitmap(*image, kDepthAsCounted, false) : std::vector<uint8_t>();
  m_convertedKind = Converted::Grey;
  return m_converted;
}

uint32_t CDovBitmap::GetGreySize() {
  if (HoldsGreyForm()) return m_nSize;
  // Reuses an earlier grey conversion if the buffer still holds one. A failed conversion leaves it
  // empty and the size comes out as 0.
  if (m_convertedKind != Converted::Grey || m_converted.empty()) GetGreyData();
  return m_converted.size() >= 2 ? GetDeviceBitmapSize(m_converted.data()) : 0;
}

const std::vector<uint8_t>& CDovBitmap::GetColourData() {
  if (HoldsColourForm()) return m_data;
  const Image* image = GetImage();
  m_converted = image ? GdiToColourDeviceBitmap(*image, false) : std::vector<uint8_t>();
  m_convertedKind = Converted::Colour;
  return m_converted;
}

uint32_t CDovBitmap::GetColourSize() {
  if (HoldsColourForm()) return m_nSize;
  if (m_data.empty()) return 0;
  // Worked out from the dimensions at 8 bits per pixel, so asking for the size does not cost a
  // conversion.
  return static_cast<uint32_t>(kDeviceImageHeaderSize + DeviceBitmapDataSize(8, m_nWidth, m_nHeight));
}

}  // namespace kestro
