#pragma once
// Bit-block transfers as the engine hands them to page output: engine
// bitmaps of every format over the stand-in, translation objects, and what
// the printer reads back of the images written (through otrzl's reader,
// written apart from the writer).

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "tests/support/OutputEngineDouble.h"
#include "tools/otrzl/RzlRead.h"
#include <winddi.h>
#include <windows.h>

namespace ottest {

// An engine bitmap of the stand-in, bottom-up unless asked (its lDelta is
// then negative), filled by a function of (x, y, byte).
class BlitBitmap {
 public:
  BlitBitmap(LONG width, LONG height, ULONG format, bool topDown = false) {
    m_handle = EngCreateBitmap(SIZEL{width, height}, 0, format, topDown ? BMF_TOPDOWN : 0, nullptr);
    m_surface = EngLockSurface(reinterpret_cast<HSURF>(m_handle));
  }
  ~BlitBitmap() {
    EngUnlockSurface(m_surface);
    EngDeleteSurface(reinterpret_cast<HSURF>(m_handle));
  }
  BlitBitmap(const BlitBitmap&) = delete;
  BlitBitmap& operator=(const BlitBitmap&) = delete;
  SURFOBJ* get() const { return m_surface; }
  BYTE* Row(LONG y) const { return static_cast<BYTE*>(m_surface->pvScan0) + int64_t{y} * m_surface->lDelta; }
  // Every byte of every row (the row's whole stride).
  BlitBitmap& Fill(const std::function<BYTE(LONG x, LONG y)>& byteAt) {
    const LONG stride = m_surface->lDelta < 0 ? -m_surface->lDelta : m_surface->lDelta;
    for (LONG y = 0; y < m_surface->sizlBitmap.cy; ++y)
      for (LONG x = 0; x < stride; ++x) Row(y)[x] = byteAt(x, y);
    return *this;
  }

 private:
  HBITMAP m_handle = nullptr;
  SURFOBJ* m_surface = nullptr;
};

// A translation object deleted with the test.
struct BlitXlate {
  explicit BlitXlate(XLATEOBJ* object) : xlate(object) {}
  ~BlitXlate() { pal::DeleteXlateObj(xlate); }
  XLATEOBJ* xlate;
};

// Cq as the printer reads it.
struct BlitImage {
  float x = 0, y = 0, matrix[6] = {};
  uint32_t width = 0, height = 0, maskFlag = 0, space = 0, bits = 0, compression = 0, dataBytes = 0;
  std::vector<uint8_t> data, mask;
};
inline BlitImage ReadBlitImage(const otrzl::Item& item) {
  BlitImage image;
  const auto v = [&](size_t i) { return item.values.at(i).number; };
  image.x = float(v(0));
  image.y = float(v(1));
  for (int i = 0; i < 6; ++i) image.matrix[i] = float(v(2 + i));
  image.width = uint32_t(v(8));
  image.height = uint32_t(v(9));
  image.maskFlag = uint32_t(v(10));
  size_t at = image.maskFlag == 2 ? 13 : 11;
  ++at;  // the image flag
  image.space = uint32_t(v(at++));
  if (image.space >= 8 && image.space <= 11) at += 3;
  ++at;  // the value 1
  image.bits = uint32_t(v(at++));
  image.compression = uint32_t(v(at++));
  image.dataBytes = uint32_t(v(at));
  image.data = item.data;
  image.mask = item.mask;
  return image;
}

// An engine context whose page is always started.
class BlitEngine : public ottest::OutputEngineDouble {
 public:
  int JobEnsurePageStarted() override { return 0; }
};

inline std::vector<otrzl::Item> ReadRzlItems(const std::string& bytes) {
  std::vector<otrzl::Item> items;
  std::string error;
  EXPECT_TRUE(otrzl::ReadAll(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), items, error))
      << error;
  return items;
}

inline const otrzl::Item* FindRzlItem(const std::vector<otrzl::Item>& items, const char* code) {
  for (const otrzl::Item& item : items)
    if (std::string(item.code) == code) return &item;
  return nullptr;
}

inline std::vector<BlitImage> ReadBlitImages(const std::string& bytes) {
  std::vector<BlitImage> images;
  for (const otrzl::Item& item : ReadRzlItems(bytes))
    if (std::string(item.code) == "Cq") images.push_back(ReadBlitImage(item));
  return images;
}

}  // namespace ottest
