#pragma once
// The input block of the direct-image escape as an application builds it:
// the block size, the request, the image record, the bitmap header with its
// colour table, an optional clip rectangle and the piece's bytes, laid one
// after the other. Tests change any field afterwards through Put16/Put32.

#include <cstdint>
#include <cstring>
#include <vector>

#include "render/output/vector/EmbeddedImage.h"
#include <windows.h>

namespace ottest {

struct DirectImageRequest {
  int16_t x = 0, y = 0;
  uint16_t destWidth = 0, destHeight = 0;
  uint16_t sourceWidth = 8, sourceHeight = 4;
  DWORD compression = BI_JPEG;
  WORD bitCount = 24;
  std::vector<uint32_t> colors;  // the colour table, blue in the low byte
  DWORD colorsUsed = 0;
  uint32_t totalLength = 0;
  uint32_t continuation = 0;
  uint16_t rotation = 0;
  bool withClip = false;
  int16_t clip[4] = {};
  uint32_t rop = 0x00CC0020;
};

class DirectImageBlock {
 public:
  DirectImageBlock(const DirectImageRequest& r, const std::vector<uint8_t>& piece) {
    using namespace Otrender;
    const uint32_t record = kDirectBlockMinimum;
    const uint32_t header = record + kImageRecordSize;
    const uint32_t clip = header + 40 + static_cast<uint32_t>(r.colors.size()) * 4;
    const uint32_t data = clip + (r.withClip ? kClipRectSize : 0);
    bytes.assign(data + piece.size(), 0);
    Put32(kDirectBlockSize, static_cast<uint32_t>(bytes.size()));
    Put32(kDirectImageRecord, record);
    Put32(kDirectTotalLength, r.totalLength);
    Put32(kDirectContinuation, r.continuation);
    Put32(kDirectPieceLength, static_cast<uint32_t>(piece.size()));
    Put16(kDirectRotation, r.rotation);
    Put32(kDirectClipRect, r.withClip ? clip : 0);
    Put16(record + kImageX, static_cast<uint16_t>(r.x));
    Put16(record + kImageY, static_cast<uint16_t>(r.y));
    Put16(record + kImageDestWidth, r.destWidth);
    Put16(record + kImageDestHeight, r.destHeight);
    Put16(record + kImageSourceWidth, r.sourceWidth);
    Put16(record + kImageSourceHeight, r.sourceHeight);
    Put32(record + kImageData, data);
    Put32(record + kImageBitmapHeader, header);
    Put32(record + kImageRop, r.rop);
    Put32(header, 40);
    Put32(header + 4, r.sourceWidth);
    Put32(header + 8, r.sourceHeight);
    Put16(header + 12, 1);
    Put16(header + 14, r.bitCount);
    Put32(header + 16, r.compression);
    Put32(header + 32, r.colorsUsed);
    for (size_t i = 0; i < r.colors.size(); ++i) Put32(header + 40 + static_cast<uint32_t>(i) * 4, r.colors[i]);
    for (int i = 0; i < 4 && r.withClip; ++i) Put16(clip + i * 2, static_cast<uint16_t>(r.clip[i]));
    if (!piece.empty()) std::memcpy(bytes.data() + data, piece.data(), piece.size());
  }

  void Put16(uint32_t at, uint16_t v) {
    bytes.at(at) = static_cast<uint8_t>(v);
    bytes.at(at + 1) = static_cast<uint8_t>(v >> 8);
  }
  void Put32(uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
  }
  uint32_t Size() const { return static_cast<uint32_t>(bytes.size()); }

  std::vector<uint8_t> bytes;
};

}  // namespace ottest
