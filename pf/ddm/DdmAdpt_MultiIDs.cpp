/*
 * Turns a pair of numeric device items into one named option of a feature and back, by constant
 * tables. A read takes the feature's current option, finds its row and returns the number in the
 * id's column; a write finds a row by number and writes that row's option. The base class works by
 * table alone, while the derived adapters look at the current option or the other item first and
 * then write, leave the setting as it is with S_OK, or fail. They keep no copy of the current
 * option and read it from the given devmode whenever a rule needs it.
 */
#include "pf/ddm/DdmAdpt_MultiIDs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "pf/model/DeviceModelMgr.h"

namespace Otpf {

namespace {

// The tables, in the order the lookups rely on: the first matching row
// wins, and each folding "Inside" row comes right before its "Outside" row.
constexpr DdmTableFeature kOffsetFeature{"OffsetStacking", {0x14B, 0x1DA, 0}};
constexpr DdmTableRow kOffsetRows[] = {
    {"None", {0, 0, 0}},          {"OffsetPerSet", {2, 0, 0}},     {"OffsetPerJob", {1, 0, 0}},
    {"OffsetPerPage", {0, 1, 0}}, {"OffsetPerCollate", {0, 2, 0}},
};

constexpr DdmTableFeature kWatermarkFeature{"WatermarkOptions", {0x507, 0x53A, 0}};
constexpr DdmTableRow kWatermarkRows[] = {
    {"Foreground", {0, 0, 0}},
    {"Transparency", {1, 0, 0}},
    {"Background", {0, 1, 0}},
};

constexpr DdmTableFeature kAccountingFeature{"AccountingSystem", {0x1453, 0x1442, 0}};
constexpr DdmTableRow kAccountingRows[] = {
    {"None", {0, 0, 0}},
    {"Standard", {1, 0, 0}},
    {"UseTool", {1, 1, 0}},
};

constexpr DdmTableFeature kFoldingFeature{"FoldingType", {0x1C0, 0x1C2, 0}};
// Both multiple bi-folds stand for 5 and 0, so the numbers alone cannot tell them apart and
// SetValue asks a further item. The option strings SetValue writes must equal the ones here, or
// GetValue would find no row for them afterwards.
constexpr DdmTableRow kFoldingRows[] = {
    {"Off", {0, 0, 0}},
    {"BiFoldSingleInside", {4, 0, 0}},
    {"BiFoldSingleOutside", {4, 1, 0}},
    {"BiFoldMutiple", {5, 0, 0}},
    {"BiFoldAndStapleMultiple", {5, 0, 0}},
    {"CTriFoldSingleInside", {3, 0, 0}},
    {"CTriFoldSingleOutside", {3, 1, 0}},
    {"ZTriFoldSingleInside", {2, 0, 0}},
    {"ZTriFoldSingleOutside", {2, 1, 0}},
};

constexpr DdmTableFeature kProfileFeature{"ProfileInputImage", {0x518, 0x519, 0}};
constexpr DdmTableRow kProfileRows[] = {
    {"None", {0, 0, 0}},
    {"Monitor", {1, 1, 0}},
    {"FileName", {1, 0, 0}},
};

constexpr DdmTableFeature kSeparatorFeature{"SeparatorOptions", {0x521, 0x1B9, 0}};
constexpr DdmTableRow kSeparatorRows[] = {
    {"None", {0, 0, 0}},
    {"Blank", {1, 0, 0}},
    {"Printed", {1, 1, 0}},
};

constexpr DdmTableFeature kCenterFeature{"CenterMargin", {0x50B, 0x50C, 0}};
constexpr DdmTableRow kCenterRows[] = {
    {"Off", {0, 0, 0}},
    {"On", {1, 0, 0}},
    {"Auto", {1, 1, 0}},
};

// Each "Inside" fold is directly followed by its "Outside" fold.
constexpr bool FoldPairsAdjacent() {
  for (size_t i = 0; i < std::size(kFoldingRows); ++i) {
    const std::string_view name = kFoldingRows[i].option;
    if (!name.ends_with("Inside")) continue;
    if (i + 1 >= std::size(kFoldingRows) || kFoldingRows[i + 1].values[0] != kFoldingRows[i].values[0] ||
        kFoldingRows[i + 1].values[1] != 1 || kFoldingRows[i].values[1] != 0) {
      return false;
    }
  }
  return true;
}
// SetFoldAndSide steps from a row to the next one by the side, so a reordered table has to stop
// the build rather than select a wrong fold.
static_assert(FoldPairsAdjacent());

constexpr WORD kOffsetJobOrSet = 0x14B;
constexpr WORD kOffsetPageOrCollate = 0x1DA;
constexpr WORD kWatermarkBackground = 0x53A;
constexpr WORD kAccountingOn = 0x1453;
constexpr WORD kAccountingByTool = 0x1442;
constexpr WORD kFold = 0x1C0;
constexpr WORD kFoldSide = 0x1C2;
constexpr WORD kFoldMultipleKind = 0x1D1;  // a description item
constexpr WORD kProfileOn = 0x518;
constexpr WORD kProfileMonitor = 0x519;

constexpr LONG kFoldMultipleBi = 5;
constexpr LONG kFoldMultipleWithStaple = 2;

// Options chosen by a value of one item; a value not listed changes nothing.
struct ValueOption {
  LONG value;
  const char* option;
};
constexpr ValueOption kOffsetByJob[] = {{0, "None"}, {1, "OffsetPerJob"}, {2, "OffsetPerSet"}};
constexpr ValueOption kOffsetByPage[] = {{0, "None"}, {1, "OffsetPerPage"}, {2, "OffsetPerCollate"}};

const char* OptionOf(std::span<const ValueOption> map, LONG value) {
  const auto it = std::find_if(map.begin(), map.end(), [&](const ValueOption& entry) { return entry.value == value; });
  return it != map.end() ? it->option : nullptr;
}

// The profile rules: by the current option (null: any other), the item and
// the new value, the option to select.
struct ProfileRule {
  const char* current;
  WORD id;
  LONG value;
  const char* option;
};
// A combination missing here means no change. "Monitor" is served by the null rows: 0 for 0x519
// steps back to "FileName", 0 for 0x518 to "None".
constexpr ProfileRule kProfileRules[] = {
    {"None", kProfileOn, 1, "FileName"},     {"None", kProfileMonitor, 1, "Monitor"},
    {"FileName", kProfileOn, 0, "None"},     {"FileName", kProfileMonitor, 1, "Monitor"},
    {nullptr, kProfileOn, 0, "None"},        {nullptr, kProfileMonitor, 0, "FileName"},
};

}  // namespace

CDdmAdpt_MultiIDs::CDdmAdpt_MultiIDs(IDeviceModelMgr* manager, const DdmTableFeature& feature,
                                     std::span<const DdmTableRow> rows)
    : CDdmAdapter(manager, kDdmPickOne, 4), m_feature(feature), m_rows(rows) {}

int CDdmAdpt_MultiIDs::Column(WORD id) const {
  // 0 marks an unused column; without this test id 0 would match the empty third column and yield
  // 2.
  if (id == 0) return -1;
  for (int column = 0; column < 3; ++column) {
    if (m_feature.ids[column] == id) return column;
  }
  return -1;
}

HRESULT CDdmAdpt_MultiIDs::ReadOption(const DEVMODEW* devmode, DWORD size, std::string& option) {
  return CDdmAdapter::ReadOption(devmode, size, m_feature.feature, option);
}

HRESULT CDdmAdpt_MultiIDs::WriteOption(DEVMODEW* devmode, DWORD size, const char* option) {
  return CDdmAdapter::WriteOption(devmode, size, m_feature.feature, option);
}

void CDdmAdpt_MultiIDs::GetIds(std::vector<WORD>& ids) {
  ids.push_back(m_feature.ids[0]);
  for (int column = 1; column < 3; ++column) {
    if (m_feature.ids[column] != 0) ids.push_back(m_feature.ids[column]);
  }
}

// Leaves *value untouched when the option cannot be read, the id is foreign or no row names the
// option.
HRESULT CDdmAdpt_MultiIDs::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  if (m_rows.empty() || value == nullptr) return E_FAIL;
  std::string option;
  if (FAILED(ReadOption(devmode, size, option))) return E_FAIL;
  const int column = Column(id);
  if (column < 0) return E_FAIL;
  for (const DdmTableRow& row : m_rows) {
    if (option == row.option) {
      *value = row.values[column];
      return S_OK;
    }
  }
  return E_FAIL;
}

// Ignores the current option, so the other item takes whatever the found row holds: 0 for 0x50C
// finds "Off" and brings 0x50B to 0 as well. Adapters that must keep the other item check before
// calling this.
HRESULT CDdmAdpt_MultiIDs::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  const int column = Column(id);
  if (m_rows.empty() || column < 0) return E_FAIL;
  for (const DdmTableRow& row : m_rows) {
    if (row.values[column] == value) return WriteOption(devmode, size, row.option);
  }
  return E_FAIL;
}

bool CDdmAdpt_MultiIDs::GetValueList(WORD id, std::vector<LONG>& values) {
  const int column = Column(id);
  if (m_rows.empty() || column < 0) return false;
  bool appended = false;
  for (const DdmTableRow& row : m_rows) {
    // Values the caller's list held beforehand are skipped too, so a list that has them all stays
    // as it is and the answer is false.
    if (std::find(values.begin(), values.end(), row.values[column]) != values.end()) continue;
    values.push_back(row.values[column]);
    appended = true;
  }
  return appended;
}

// ---------------------------------------------------------------------------------------------

CDdmAdpt_OffsetCatch::CDdmAdpt_OffsetCatch(IDeviceModelMgr* manager)
    : CDdmAdpt_MultiIDs(manager, kOffsetFeature, kOffsetRows) {}

// Foreign ids and unlisted values are accepted with S_OK and no write. Setting 0x14B replaces a
// per-page or per-collate option, since one option holds both items.
HRESULT CDdmAdpt_OffsetCatch::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  const char* option = nullptr;
  if (id == kOffsetJobOrSet) {
    option = OptionOf(kOffsetByJob, value);
  } else if (id == kOffsetPageOrCollate) {
    // Per page or per copy only while no offset per job or set is chosen.
    LONG jobOrSet = -1;
    // An unreadable 0x14B counts as taken: nothing is written and the answer is still S_OK.
    if (SUCCEEDED(ReadItem(devmode, size, kOffsetJobOrSet, &jobOrSet)) && jobOrSet == 0) {
      option = OptionOf(kOffsetByPage, value);
    }
  }
  return option != nullptr ? WriteOption(devmode, size, option) : S_OK;
}

CDdmAdpt_WatermarkOptions::CDdmAdpt_WatermarkOptions(IDeviceModelMgr* manager)
    : CDdmAdpt_MultiIDs(manager, kWatermarkFeature, kWatermarkRows) {}

HRESULT CDdmAdpt_WatermarkOptions::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  LONG current = 0;
  if (FAILED(GetValue(devmode, size, id, &current))) return E_FAIL;
  // While "Background" is selected, 0x507 already reads 0. Setting it to 0 again must stop here,
  // because the table's first row with 0 is "Foreground" and would drop the background.
  if (value == 0 && current == 0) return S_OK;
  if (id == kWatermarkBackground && !IsOptionAvailable(Feature(), "Background")) return S_OK;
  return CDdmAdpt_MultiIDs::SetValue(devmode, size, id, value);
}

CDdmAdpt_EnableWKT::CDdmAdpt_EnableWKT(IDeviceModelMgr* manager)
    : CDdmAdpt_MultiIDs(manager, kAccountingFeature, kAccountingRows) {}

HRESULT CDdmAdpt_EnableWKT::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  std::string current;
  if (FAILED(ReadOption(devmode, size, current))) return E_FAIL;
  if (id == kAccountingOn) {
    if (value == 0) return WriteOption(devmode, size, "None");
    if (value != 1) return E_FAIL;
    // Only "None" moves to "Standard"; "UseTool" already counts as on and would lose the tool if
    // it were rewritten.
    return current == "None" ? WriteOption(devmode, size, "Standard") : S_OK;
  }
  if (id == kAccountingByTool) {
    if (value == 1) return WriteOption(devmode, size, "UseTool");
    if (value != 0) return E_FAIL;
    // Giving up the tool keeps accounting on, where the table set would pick "None", the first row
    // with 0 in this column.
    return current == "UseTool" ? WriteOption(devmode, size, "Standard") : S_OK;
  }
  return E_FAIL;
}

CDdmAdpt_FoldingType::CDdmAdpt_FoldingType(IDeviceModelMgr* manager)
    : CDdmAdpt_MultiIDs(manager, kFoldingFeature, kFoldingRows) {}

// Takes the first row of the fold and moves on by the side: fold 3 is found at index 5, and side 1
// gives index 6, "CTriFoldSingleOutside". The caller must pass a fold of 2 to 4, since fold 0 with
// side 1 would land on "BiFoldSingleInside".
HRESULT CDdmAdpt_FoldingType::SetFoldAndSide(DEVMODEW* devmode, DWORD size, LONG fold, LONG side) {
  const auto rows = Rows();
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const DdmTableRow& r) { return r.values[0] == fold; });
  // A side other than inside or outside has no row; nor has the row after
  // the last one.
  if (row == rows.end() || side < 0 || side > 1 || row + side >= rows.end()) return E_FAIL;
  return WriteOption(devmode, size, row[side].option);
}

HRESULT CDdmAdpt_FoldingType::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (id == kFold) {
    LONG side = 0;
    // The old side carries over to the new fold: "ZTriFoldSingleOutside" set to 3 becomes
    // "CTriFoldSingleOutside". From "Off" the side reads 0, which gives the inside. A failed read
    // stops even a change to "Off".
    if (FAILED(ReadItem(devmode, size, kFoldSide, &side))) return E_FAIL;
    if (value == 0) return WriteOption(devmode, size, "Off");
    if (value >= 2 && value <= 4) return SetFoldAndSide(devmode, size, value, side);
    if (value == kFoldMultipleBi) {
      LONG multiple = 0;
      if (FAILED(ReadItem(devmode, size, kFoldMultipleKind, &multiple))) return E_FAIL;
      return WriteOption(devmode, size, multiple == kFoldMultipleWithStaple ? "BiFoldAndStapleMultiple" : "BiFoldMutiple");
    }
    // The folds in the table are all handled above, so what arrives here, such as 1 or 6, finds no
    // row and fails.
    return CDdmAdpt_MultiIDs::SetValue(devmode, size, id, value);
  }
  if (id == kFoldSide) {
    LONG fold = 0;
    if (FAILED(ReadItem(devmode, size, kFold, &fold))) return E_FAIL;
    // "Off" and the multiple bi-folds have no outside row, so the side is ignored for them without
    // an error.
    if (fold < 2 || fold > 4) return S_OK;
    return SetFoldAndSide(devmode, size, fold, value);
  }
  return S_OK;
}

CDdmAdpt_ProfileInputImage::CDdmAdpt_ProfileInputImage(IDeviceModelMgr* manager)
    : CDdmAdpt_MultiIDs(manager, kProfileFeature, kProfileRows) {}

HRESULT CDdmAdpt_ProfileInputImage::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  std::string current;
  if (FAILED(ReadOption(devmode, size, current))) return E_FAIL;
  const bool listed = current == "None" || current == "FileName";
  for (const ProfileRule& rule : kProfileRules) {
    // A rule with a null option serves whatever is neither "None" nor "FileName", which covers
    // "Monitor" and also an option the table does not know.
    const bool applies = rule.current != nullptr ? current == rule.current : !listed;
    if (applies && rule.id == id && rule.value == value) return WriteOption(devmode, size, rule.option);
  }
  return S_OK;
}

CDdmAdpt_SeparatorOptions::CDdmAdpt_SeparatorOptions(IDeviceModelMgr* manager)
    : CDdmAdpt_MultiIDs(manager, kSeparatorFeature, kSeparatorRows) {}

HRESULT CDdmAdpt_SeparatorOptions::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  LONG current = 0;
  if (FAILED(GetValue(devmode, size, id, &current))) return E_FAIL;
  // Without this, setting 0x521 to 1 under "Printed" would find "Blank" first and lose the
  // printing.
  if ((value == 0 || value == 1) && value == current) return S_OK;
  return CDdmAdpt_MultiIDs::SetValue(devmode, size, id, value);
}

CDdmAdpt_CenterMargin::CDdmAdpt_CenterMargin(IDeviceModelMgr* manager)
    : CDdmAdpt_MultiIDs(manager, kCenterFeature, kCenterRows) {}

HRESULT CDdmAdpt_CenterMargin::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  LONG current = 0;
  if (FAILED(GetValue(devmode, size, id, &current))) return E_FAIL;
  // Compares on and off only, so "Auto" survives 0x50B set to 1, and 4 under "On" changes nothing.
  // From "Off", 4 passes on to the table, which has no such row, and fails.
  if ((value != 0) == (current != 0)) return S_OK;
  return CDdmAdpt_MultiIDs::SetValue(devmode, size, id, value);
}

}  // namespace Otpf
