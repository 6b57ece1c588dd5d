#pragma once
// The colour steps the engine runs for what a page draws: the content test
// of a colour, a band or an image, the conversions of brush colours, bands
// and images, and the page's deferred images. Until the colour set-up
// performs them, the steps of an image convert nothing and defer nothing.

#include <windows.h>

#include <cstdint>

namespace Otrender {

struct ColorCensus;
struct PendingImageList;

class EngineColorSteps {
 public:
  virtual ~EngineColorSteps() = default;

  // The content test of `count` three-byte pixels, and their conversion:
  // 1 RGB out, 2 gray, -1 failed.
  virtual int RasCheckColorContent(const BYTE* pixels, uint32_t count) = 0;
  virtual int ClrConvertPixels(int objectKind, const BYTE* pixels, uint32_t count, BYTE* out) = 0;
  // The page's deferred images sent (batch 1 while a batch goes on).
  virtual int RasFlushPendingImages(int flag) = 0;

  // 1 while the page's images are converted as one batch, and so deferred.
  virtual int ClrImageBatch() { return 0; }
  // Told of each image before it is drawn (ROP kind 2 a ROP3, 3 a ROP4).
  virtual void ClrPrepareImage(const void* /*bits*/, uint32_t /*width*/, uint32_t /*height*/,
                               uint32_t /*bitsPerPixel*/, int /*ropKind*/, uint32_t /*rop*/) {}
  // Converts a band in place: 1 the band (or the palette of an indexed one)
  // holds the converted colours, 2 gray: the first width x height bytes
  // (or the first palette-count bytes of the palette) hold gray counting
  // ink; any other answer fails.
  virtual int ClrConvertBand(BYTE* /*band*/, uint32_t /*width*/, uint32_t /*height*/, BYTE* /*palette*/,
                             uint32_t /*paletteCount*/, uint8_t /*colorSpace*/, uint32_t /*bitsPerPixel*/,
                             int /*blackWhitePalette*/) {
    return 1;
  }
  // Converts every deferred image of the page in one batch; 0 on success.
  // With batch 1 the colour engine's batch goes on, with 0 it ends.
  virtual int ClrConvertPendingImages(PendingImageList& /*list*/, int /*batch*/) { return 0; }
  // The colour-content test of a translated band against the census; non-zero fails the band.
  virtual int RasCheckBandColors(const BYTE* /*band*/, uint32_t /*width*/, uint32_t /*height*/,
                                 const BYTE* /*palette*/, uint32_t /*paletteCount*/, uint8_t /*colorSpace*/,
                                 uint32_t /*bitsPerPixel*/, ColorCensus& /*census*/) {
    return 0;
  }
};

}  // namespace Otrender
