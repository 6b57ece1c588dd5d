#pragma once
// The engine's replay of one stored page as the engine control describes
// it, for tests and the fuzz target: the page's bytes are copied in pieces
// of at most 1,024 bytes up to each record, each record's header and
// payload are read, and a record whose kind bit (1 << kind) is among the
// flags is handed on. No gtest here, so the fuzz target can use it.

#include <windows.h>

#include <cstdint>
#include <functional>

#include "render/output/rzl/OutStream.h"
#include "render/output/store/PageStore.h"

namespace ottest {

using ReplayCopy = std::function<int(const BYTE* bytes, uint32_t n)>;
using ReplayRecord =
    std::function<int(const Otrender::PageStoreRecordHeader& header, const BYTE* payload)>;

inline constexpr uint32_t kReplayPiece = 1024;

// 0 at the page's end; -1 as soon as the store or a callback fails.
inline int ReplayStoredPage(Otrender::OutStream* stream, uint16_t page, uint32_t flags, const ReplayCopy& copy,
                            const ReplayRecord& record) {
  using namespace Otrender;
  if (PageStoreStartReplay(stream, page) != 0) return -1;
  BYTE piece[kReplayPiece];
  BYTE payload[kMatrixRecordBytes];
  int rc = 0;
  for (;;) {
    for (uint32_t left = PageStoreBytesToRecord(stream); left > 0;) {
      const uint32_t n = left < kReplayPiece ? left : kReplayPiece;
      if (PageStoreReadBytes(stream, n, piece) != 0) return -1;
      if (copy(piece, n) != 0) rc = -1;
      left -= n;
    }
    PageStoreRecordHeader header;
    const int next = PageStoreNextRecord(stream, header);
    if (next == kPageEnd) return rc;
    if (next != kRecordRead || header.length > sizeof payload) return -1;
    if (PageStoreReadBytes(stream, header.length, payload) != 0) return -1;
    if ((flags & (1u << header.kind)) && record(header, payload) != 0) rc = -1;
  }
}

}  // namespace ottest
