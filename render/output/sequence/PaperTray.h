#pragma once
// Answers about the current paper and tray: the paper geometry of the
// logical page and of the sheet, the tray of the next page, the device's
// paper, media and screen codes, capabilities, and whether raster images
// are sent transposed.

#include <cstdint>

#include "render/output/sequence/SeqRecords.h"

namespace Otrender {

class OutputEngine;
class EngineProperties;
class DeviceRecords;
class JobRecords;
struct SeqPaperRecord;

// What the paper and tray answers read: the properties, the job's settings,
// layout and page state, and the printer's device records. The engine
// context is all three.
struct PaperRoles {
  PaperRoles(EngineProperties& properties, JobRecords& records, DeviceRecords& device)
      : properties(properties), records(records), device(device) {}
  PaperRoles(OutputEngine& engine);  // not explicit: the engine passes where the roles are asked for
  EngineProperties& properties;
  JobRecords& records;
  DeviceRecords& device;
};

// A form length (1/18432 inch) in 1/254 inch, truncated.
int16_t SeqFormToUnits(int32_t value);

int SeqGetLogicalPaper(PaperRoles roles, PaperGeometry& out, int32_t& orientation, int32_t& customPaper);
int SeqGetPhysicalPaper(PaperRoles roles, PaperGeometry& out);
int SeqGetInputTray(PaperRoles roles, uint16_t& tray);
int SeqHasCapability(DeviceRecords& engine, uint32_t bit, bool& present);
// The paper code and size (1/10 mm) of a geometry with the device's paper
// record (or none).
int SeqGetPaperCode(const PaperGeometry& geometry, const SeqPaperRecord* record, uint8_t& code, int32_t size[2]);
// The same for the physical paper, the size in millimetres.
int SeqGetPaperSize(DeviceRecords& engine, const PaperGeometry& geometry, uint8_t& code, float size[2]);
// The media code of a tray; a tray record that cannot be read gives 0 (and
// -1). The page tray of the page state becomes the tray in every case.
int SeqGetTrayMediaCode(JobRecords& records, DeviceRecords& device, uint16_t tray, uint8_t& media);
uint16_t SeqGetDefaultScreen(EngineProperties* engine);
// The feed code of a paper in a tray's record.
int SeqGetTrayFeedCode(DeviceRecords& engine, uint16_t tray, uint16_t paperId);

// The inputs of the image-orientation rule.
struct SeqRotationInputs {
  int32_t pageOrientation = 0;
  uint16_t paperId = 0;
  uint16_t tray = 0;
  uint8_t property438 = 0;
  uint16_t pagesPerSide = 1;
  uint16_t feedWord[2] = {};
};
// 1 when raster images of the page are sent transposed; the device data is
// asked for the tray's feed code only when the feed words leave it open.
int SeqImageRotationRule(DeviceRecords& engine, const SeqRotationInputs& in);
int SeqDecideImageRotation(PaperRoles roles);

}  // namespace Otrender
