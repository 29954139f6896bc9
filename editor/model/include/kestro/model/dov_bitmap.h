#pragma once
// A bitmap of the configuration: a device image record in the depth of the current model, shared by
// reference among the buttons, frames, panels and devices that show it. Bitmaps come from .bmp files
// (size-limited and quantised to the model's colours) or from configuration files, and hand out
// their record in grey or colour form for the file writers.
//
// The model keeps a platform-free picture of the bitmap (GetImage). The editor keeps its own
// toolkit bitmap made from that picture in the draw cache slot, filled at draw time on the GUI
// thread; FreeGdiCache drops both.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kestro/common/image.h"
#include "kestro/model/ref_counted.h"

namespace kestro {

class CBinaryStream;

class CDovBitmap : public CRefCounted {
 public:
  // What a program keeps for drawing a bitmap. Derive from it to hold a toolkit bitmap.
  class DrawCache {
   public:
    virtual ~DrawCache() = default;
  };

  // Loads a .bmp file for the current model (ModelContext()): at least 1 x 1 and at most 240 x the
  // screen height, 1, 4 or 8 bits per pixel, quantised to the model's greys or colours.
  // GetLoadError tells whether it worked.
  explicit CDovBitmap(const std::string& bmpPath);

  // Reads one device image record at the stream's position (ReadDeviceBitmap): the 8-byte header,
  // then the rest of the record's size. While a configuration of the other kind of display is read
  // (IModelContext::KnownReadingModel), the record is converted to the current model's form. A short
  // or damaged record sets a load error and leaves the bitmap without data. StreamError from the
  // stream passes through.
  explicit CDovBitmap(CBinaryStream& stream);

  // The same from bytes in memory: the record starts at `data`, and `available` bytes follow up to
  // the end of the buffer (the record's own size field says how many it takes).
  CDovBitmap(const uint8_t* data, size_t available);
  // A record made for a model of the given kind of display (sourceColour: a colour model's), in the
  // current model's form: converted as reading a file of that kind converts it.
  CDovBitmap(const uint8_t* data, size_t available, bool sourceColour);

  ~CDovBitmap() override;

  // 0 when usable, else a BitmapError code (1 cannot read, 2 wrong depth, 3 out of memory,
  // 4 too large, 5 too small).
  int GetLoadError() const { return m_nLoadError; }
  // What a .bmp file holds that could not be loaded, in a few words ("2 bits per pixel (1, 4 and 8
  // are read)", or the file's name and the system's reason when it could not be opened); empty
  // when it loaded, and for records.
  const std::string& GetLoadReason() const { return m_loadReason; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  // The .bmp path it was loaded from; empty for bitmaps read from a configuration.
  const std::string& GetPath() const { return m_path; }

  // The device image record as held (current model's form) and its size in bytes.
  const std::vector<uint8_t>& GetData() const { return m_data; }
  uint32_t GetSize() const { return m_nSize; }
  // Wrap-around sum of the record as 32-bit words, for quick comparison.
  uint32_t GetChecksum() const { return m_nChecksum; }

  // True for the same object, or for equal size, checksum and record bytes.
  bool IsEqual(const CDovBitmap* other) const;

  // The record in grey form (1 or 2 bits per pixel, or one level) for the grey file layouts: a grey
  // model's grey record itself, else (a colour model's record, an 8-bit record) a converted copy kept
  // until the next call. Empty when the conversion cannot be made.
  const std::vector<uint8_t>& GetGreyData();
  uint32_t GetGreySize();
  // The record for the colour file layouts: a colour model's record or an 8-bit record itself, a
  // grey model's grey record converted to 8-bit palette indices.
  const std::vector<uint8_t>& GetColourData();
  uint32_t GetColourSize();

  // The picture to draw, in place of a toolkit bitmap: made from the record for the
  // current model and kept until FreeGdiCache. Null when the bitmap has no usable record.
  const Image* GetImage();
  // Drops the kept picture and the draw cache (after a change of palette or model).
  void FreeGdiCache();

  // The program's drawing object for this bitmap; only the GUI thread sets and reads it.
  DrawCache* GetDrawCache() const { return m_drawCache.get(); }
  void SetDrawCache(std::unique_ptr<DrawCache> cache) { m_drawCache = std::move(cache); }

 private:
  enum class Converted { None, Grey, Colour };
  void ReadRecord(const uint8_t* data, size_t available, bool sourceColour);
  bool HoldsGreyForm() const;
  bool HoldsColourForm() const;
  void SetRecord(std::vector<uint8_t> record);

  std::unique_ptr<Image> m_image;  // the kept picture (the cached bitmap)
  std::unique_ptr<DrawCache> m_drawCache;
  int m_nLoadError = 0;
  std::string m_loadReason;
  int m_nWidth = 0;
  int m_nHeight = 0;
  std::string m_path;
  std::vector<uint8_t> m_data;
  uint32_t m_nChecksum = 0;
  uint32_t m_nSize = 0;
  std::vector<uint8_t> m_converted;  // grey or colour copy for the other kind of file layout
  Converted m_convertedKind = Converted::None;
};

}  // namespace kestro
