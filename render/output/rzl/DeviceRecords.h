#pragma once
// The printer's own records as page output reads them: the device data's
// file, tray and paper records, the description's capabilities, ranges and
// modules, and the forms and margins the device context was enabled with.

#include <windows.h>

#include <cstdint>
#include <string>

namespace Otrender {

// The device-data file of the printer.
struct SeqDeviceDataFile {
  std::string path;  // Windows path; the trace shows the part behind the last backslash
  DWORD version = 0;
  DWORD overlayVersion = 0;
};

// A tray record of the device data (item 0x8002).
struct SeqTrayRecord {
  bool isTray = false;
  uint8_t media = 0;
  uint8_t kind = 0;  // 5 and 6 list paper ids with their feed codes
  uint16_t paperIds[16] = {};
  uint8_t feedCodes[16] = {};
  uint8_t entries = 0;
};

// A paper record of the device data (item 0x8003).
struct SeqPaperRecord {
  uint8_t code = 0;
  int32_t size1[2] = {};  // the two size sub-records, 1/10 mm
  int32_t size2[2] = {};
  uint8_t duplex = 1;
  int32_t minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
};

// A form or paper as the device context describes it, in 1/18432 inch.
struct SeqForm {
  uint16_t paperId = 0;
  int32_t width = 0, height = 0;
  int32_t imageLeft = 0, imageTop = 0, imageRight = 0, imageBottom = 0;
  bool turned = false;       // the sheet lies crosswise
  bool customMarker = false;  // a paper record whose custom marker is 0xFFFF
};

class DeviceRecords {
 public:
  virtual ~DeviceRecords() = default;

  virtual bool DeviceDataFile(SeqDeviceDataFile& file) = 0;
  virtual bool TrayRecord(uint16_t tray, SeqTrayRecord& record) = 0;
  virtual bool PaperRecord(SeqPaperRecord& record) = 0;  // the physical paper's
  virtual bool CheckBypassPaperType(uint16_t tray) = 0;  // tray and paper can be printed on both sides
  virtual bool QueryCapSupport(uint32_t bit) = 0;
  // The "*MinValue:" and "*MaxValue:" of a feature of the device
  // description; false when either is missing.
  virtual bool FeatureRange(const char* feature, int32_t& minimum, int32_t& maximum) = 0;
  // The job's specified margins (left, right, top, bottom in 1/254 inch),
  // read when the device context was enabled; false when it has none.
  virtual bool SpecifiedMargins(int16_t margins[4]) = 0;
  virtual bool LogicalForm(SeqForm& form) = 0;   // the device context's form
  virtual bool PhysicalPaper(SeqForm& form) = 0;  // the device's paper
  virtual uint16_t DefaultScreen() = 0;  // the device's default screen value, 0 when none

  // The outside compression module the description names ("*RMMMRDLL:" in
  // the driver's folder); false when it names none.
  virtual bool CompressorModulePath(WString& path) = 0;
  // The colour engine's modules as the description names them in the
  // driver's folder: 1 the engine ("*RMZieDLL:"), 4 its interface module
  // ("*RMZieIFDLL:"); false when it names none.
  virtual bool ColorModulePath(int /*kind*/, WString& /*path*/) { return false; }
};

}  // namespace Otrender
