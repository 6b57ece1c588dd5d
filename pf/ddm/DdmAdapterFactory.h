#pragma once
// The catalogue of the built-in device-data adapters and the factory that
// makes them for a device model manager. The catalogue is a table of rows
// (number, maker, condition) walked in number order; the order decides
// which adapter serves an id that two claim, and the description's own
// items (row 1) come first so that they win.

#include <memory>
#include <span>
#include <string>

#include <windows.h>

namespace Otpf {

class CDdmAdapter;
class CDdmAdapterList;
class CDdmFeature;
class IDeviceModelMgr;

// What the makers and conditions of the catalogue see, read once when the
// factory runs.
struct DdmFactoryContext {
  IDeviceModelMgr* manager = nullptr;
  CDdmFeature* items = nullptr;
  // "*ModelID:" with its low four bits cleared.
  WORD modelGroup = 0;
  // The current "PDLKind"; empty when it cannot be read.
  std::string pdlKind;
};

enum class DdmRowCondition {
  kAlways,
  kNotPs,     // "PDLKind" is not "PS" (an unreadable kind included)
  kPsOrPcl,   // "PDLKind" is "PS" or "PCL"
  kPs,        // "PDLKind" is "PS"
  kRzl,       // "PDLKind" is "RZL"
};

struct DdmCatalogueRow {
  int number;
  std::unique_ptr<CDdmAdapter> (*make)(const DdmFactoryContext& context);
  DdmRowCondition condition;
  // When given, the adapter is registered only when this answers true;
  // otherwise it is destroyed.
  bool (*keep)(CDdmAdapter& adapter) = nullptr;
};

// The rows in catalogue order.
std::span<const DdmCatalogueRow> GetDdmCatalogue();

bool DdmRowApplies(DdmRowCondition condition, const std::string& pdlKind);

// Reads the model group and "PDLKind" through the manager, then makes and
// registers the adapters of every row whose condition holds, except the
// row numbered `leftOutRow` (0: none).
void BuildAdapters(IDeviceModelMgr* manager, CDdmFeature* items, CDdmAdapterList& list, int leftOutRow = 0);

// The security-marking handler's list: its two paper-size adapters, then
// the catalogue's rows under the same conditions, except the output paper
// size (its own adapter answers that item for the module).
void BuildSwbAdapters(IDeviceModelMgr* manager, CDdmFeature* items, CDdmAdapterList& list);

}  // namespace Otpf
