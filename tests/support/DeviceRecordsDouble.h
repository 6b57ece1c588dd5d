#pragma once
// A stand-in for the printer's device records as the engine's own page
// output (render/engine/EngineOutput.cpp) reads them from the model's device
// data (".ddd": the tray table, item 0x8002, and the paper entry the sheet's
// paper keeps, item 0x8003), its description (capabilities, feature ranges,
// the compression and colour modules) and the device context (forms,
// margins, the default screen). Only the unit tests of page output use it;
// a job through the product reads the sample models' own device data
// (tests/render/UserChoicesJob_test.cpp).

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "render/output/rzl/DeviceRecords.h"
#include <windows.h>

namespace ottest {

class DeviceRecordsDouble : public Otrender::DeviceRecords {
 public:
  bool DeviceDataFile(Otrender::SeqDeviceDataFile& file) override {
    if (deviceData.path.empty()) return false;
    file = deviceData;
    return true;
  }
  bool TrayRecord(uint16_t tray, Otrender::SeqTrayRecord& record) override {
    const auto found = trays.find(tray);
    if (found == trays.end()) return false;
    record = found->second;
    return true;
  }
  bool PaperRecord(Otrender::SeqPaperRecord& record) override {
    if (!havePaperRecord) return false;
    record = paperRecord;
    return true;
  }
  bool CheckBypassPaperType(uint16_t tray) override { return oneSidedTrays.count(tray) == 0; }
  bool QueryCapSupport(uint32_t bit) override { return capabilities.count(bit) != 0; }
  bool FeatureRange(const char* feature, int32_t& minimum, int32_t& maximum) override {
    const auto found = featureRanges.find(feature);
    if (found == featureRanges.end()) return false;
    minimum = found->second.first;
    maximum = found->second.second;
    return true;
  }
  bool SpecifiedMargins(int16_t margins[4]) override {
    if (!haveSpecifiedMargins) return false;
    std::copy(std::begin(specifiedMargins), std::end(specifiedMargins), margins);
    return true;
  }
  bool LogicalForm(Otrender::SeqForm& form) override {
    form = logicalForm;
    return true;
  }
  bool PhysicalPaper(Otrender::SeqForm& form) override {
    form = physicalPaper;
    return true;
  }
  uint16_t DefaultScreen() override { return defaultScreen; }
  bool CompressorModulePath(WString& path) override {
    path = compressorPath;
    return !compressorPath.empty();
  }
  bool ColorModulePath(int kind, WString& path) override {
    const auto found = colorModulePaths.find(kind);
    if (found == colorModulePaths.end()) return false;
    path = found->second;
    return true;
  }

  Otrender::SeqDeviceDataFile deviceData;     // no file when its path is empty
  std::map<uint16_t, Otrender::SeqTrayRecord> trays;  // a record per tray number
  bool havePaperRecord = false;
  Otrender::SeqPaperRecord paperRecord;
  std::set<uint16_t> oneSidedTrays;  // trays whose paper cannot be printed on both sides
  std::set<uint32_t> capabilities;
  std::map<std::string, std::pair<int32_t, int32_t>> featureRanges;  // the description's ranges by feature
  bool haveSpecifiedMargins = false;
  int16_t specifiedMargins[4] = {};  // left, right, top, bottom
  // A4 portrait, 1/6 inch margins, in 1/18432 inch.
  Otrender::SeqForm logicalForm{9, 152409, 215550, 3072, 3072, 149337, 212478, false, false};
  Otrender::SeqForm physicalPaper{9, 152409, 215550, 3072, 3072, 149337, 212478, false, false};
  uint16_t defaultScreen = 0;
  WString compressorPath;  // the outside compression module, a Windows path
  // The colour engine's modules by kind (1 the engine, 4 its interface
  // module), as Windows paths.
  std::map<int, WString> colorModulePaths;
};

}  // namespace ottest
