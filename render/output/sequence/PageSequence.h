#pragma once
// Turns the application's pages into the device's sheets: opens and closes
// logical pages (what the application draws) and physical pages (the sheet
// sides the device prints), counts sides and sheets, follows tray, paper
// and duplex changes, skips or fills back faces, inserts blank sheets and
// writes the page set-up of every page.

#include <cstdint>

namespace Otrender {

class OutputEngine;
class DeviceRecords;
class JobRecords;

// What a blank back face is asked for.
constexpr int kBackFaceTrayChange = 0;
constexpr int kBackFaceJobEnd = 1;
constexpr int kBackFaceCoverTray = 2;

int SeqStartLogicalPage(OutputEngine& engine);
int SeqUpdateTray(OutputEngine& engine, bool& changed, bool& bypassChosen, bool& duplexChanged);
int SeqSkipDuplexBackFace(OutputEngine& engine, bool forceBlank);
int SeqInsertScheduledBlanks(OutputEngine& engine, bool& mayStartRecording);
// Closes the logical page and, when the side is full, its physical page; a
// failed end of the physical page is passed on.
int SeqEndLogicalPage(OutputEngine& engine);
int SeqEndPhysicalPage(OutputEngine& engine);
int SeqWritePageSetup(OutputEngine& engine);
int SeqWritePageMatrix(OutputEngine& engine);
int SeqWriteRenderFlags(JobRecords& engine);
int SeqWriteRecallName(OutputEngine& engine);
int SeqUpdateDuplex(OutputEngine& engine);
int SeqWriteBlankPage(OutputEngine& engine, uint16_t tray);
int SeqWriteSheetBreak(JobRecords& engine);
int SeqEndSheetSide(OutputEngine& engine, uint16_t tray, int kind);
// 1 when a blank back face must be written, else 0.
int SeqNeedsBlankBackFace(JobRecords& records, DeviceRecords& device, int kind);

}  // namespace Otrender
