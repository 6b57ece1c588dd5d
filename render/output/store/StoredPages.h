#pragma once
// Which pages are recorded in the page store while they are drawn, and how
// they are replayed: at once with their colour decided (automatic colour),
// once per collated copy and in reverse order (whole documents), as the
// halves of folded sheets (booklets) or as the tiles of a poster.
//
// All operations answer 0 or -1 (failures ORed) unless stated otherwise.

#include <cstdint>

namespace Otrender {

class OutputEngine;
class JobRecords;

// What a replay re-emits of a stored page's records.
constexpr uint32_t kReplayPageBegin = 0x01;
constexpr uint32_t kReplayLogicalEnd = 0x02;
constexpr uint32_t kReplayPhysicalEnd = 0x04;
constexpr uint32_t kReplayMatrix = 0x08;
constexpr uint32_t kReplayClipReset = 0x10;
constexpr uint32_t kReplayAll = 0x1F;
constexpr int32_t kNoPage = -100;

// The recording kinds: the store-state bits a recorded page starts with.
constexpr uint32_t kRecordKindColour = 0x04;
constexpr uint32_t kRecordKindWhole = 0x06;
constexpr uint32_t kRecordKindPoster = 0x26;
constexpr uint32_t kRecordKindBooklet = 0x3E;
constexpr uint16_t kWholeStorePages = 80;

// The device can stack a booklet face up.
constexpr uint32_t kCapBookletOrderFaceUp = 1024;

int SeqStoreBeginColour(JobRecords& engine);
int SeqBeginWholeStore(JobRecords& engine);
int SeqStoreBeginWhole(JobRecords& engine);
int SeqStoreBeginPoster(JobRecords& engine);
int SeqStoreBeginBooklet(JobRecords& engine);
// Recording as the start of a logical page chooses it, the first that
// applies: poster, booklet, automatic colour, whole document. With
// `mayRecord` false only posters and booklets record.
int SeqStartPageRecording(OutputEngine& engine, bool mayRecord);
// Ends the side being recorded at the end of its physical page; 0 when
// none is recorded.
int SeqEndPageRecording(OutputEngine& engine);
int SeqEndBookletPage(OutputEngine& engine);
int SeqFlushSheets(OutputEngine& engine);
int SeqFlushBooklet(OutputEngine& engine);
int SeqReplayStoredPages(OutputEngine& engine);
int SeqReplayBooklet(OutputEngine& engine);
int SeqReplayBookletSheet(OutputEngine& engine, int first, int last, int creep);
int SeqReplayBookletPage(OutputEngine& engine, int half, bool secondBinding, uint16_t page, uint32_t flags,
                         int32_t otherPage, int32_t colorMode, int32_t mediaCode, int middle, int creepStep);

}  // namespace Otrender
