#pragma once
// Table adapters: one feature whose options stand for pairs of item values.
// A row gives, for each of up to three ids, the value its option stands
// for; lookups take the first matching row. Setting one item of a pair
// follows each adapter's own rule, so that it does not disturb the other
// item more than the device allows.

#include <span>

#include "pf/ddm/DdmAdapter.h"

namespace Otpf {

struct DdmTableRow {
  const char* option;
  LONG values[3];  // for the first, second and third id
};

struct DdmTableFeature {
  const char* feature;
  WORD ids[3];  // 0: none
};

class CDdmAdpt_MultiIDs : public CDdmAdapter {
 public:
  // The table is constant data that outlives the adapter.
  CDdmAdpt_MultiIDs(IDeviceModelMgr* manager, const DdmTableFeature& feature, std::span<const DdmTableRow> rows);

  // The table set: the first row whose value in the id's column is the
  // value selects its option.
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  void GetIds(std::vector<WORD>& ids) override;
  // Appends each row's value of the id once, in row order; does not empty
  // the list first.
  bool GetValueList(WORD id, std::vector<LONG>& values) override;

 protected:
  // The id's column (0 to 2), -1 when the id is not the adapter's.
  int Column(WORD id) const;
  std::span<const DdmTableRow> Rows() const { return m_rows; }
  const char* Feature() const { return m_feature.feature; }
  // The feature's option in the devmode image; E_FAIL when it cannot be read.
  HRESULT ReadOption(const DEVMODEW* devmode, DWORD size, std::string& option);
  HRESULT WriteOption(DEVMODEW* devmode, DWORD size, const char* option);

 private:
  DdmTableFeature m_feature;
  std::span<const DdmTableRow> m_rows;
};

// "OffsetStacking": 0x14B offset per job or set, 0x1DA per page or collated
// copy (only while 0x14B is 0).
class CDdmAdpt_OffsetCatch : public CDdmAdpt_MultiIDs {
 public:
  explicit CDdmAdpt_OffsetCatch(IDeviceModelMgr* manager);
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// "WatermarkOptions": 0x507 transparency, 0x53A background.
class CDdmAdpt_WatermarkOptions : public CDdmAdpt_MultiIDs {
 public:
  explicit CDdmAdpt_WatermarkOptions(IDeviceModelMgr* manager);
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// "AccountingSystem": 0x1453 accounting on, 0x1442 through a tool.
class CDdmAdpt_EnableWKT : public CDdmAdpt_MultiIDs {
 public:
  explicit CDdmAdpt_EnableWKT(IDeviceModelMgr* manager);
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// "FoldingType": 0x1C0 the fold (0 off, 2 Z, 3 C, 4 single bi-fold, 5
// multiple bi-fold), 0x1C2 the printed side (0 inside, 1 outside).
class CDdmAdpt_FoldingType : public CDdmAdpt_MultiIDs {
 public:
  explicit CDdmAdpt_FoldingType(IDeviceModelMgr* manager);
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;

 private:
  // The option of the fold and side: a fold's "Inside" row, the row after
  // it for the outside.
  HRESULT SetFoldAndSide(DEVMODEW* devmode, DWORD size, LONG fold, LONG side);
};

// "ProfileInputImage": 0x518 input profile on, 0x519 the monitor's profile.
class CDdmAdpt_ProfileInputImage : public CDdmAdpt_MultiIDs {
 public:
  explicit CDdmAdpt_ProfileInputImage(IDeviceModelMgr* manager);
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// "SeparatorOptions": 0x521 separators on, 0x1B9 printed separators.
class CDdmAdpt_SeparatorOptions : public CDdmAdpt_MultiIDs {
 public:
  explicit CDdmAdpt_SeparatorOptions(IDeviceModelMgr* manager);
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// "CenterMargin": 0x50B centring on, 0x50C automatic.
class CDdmAdpt_CenterMargin : public CDdmAdpt_MultiIDs {
 public:
  explicit CDdmAdpt_CenterMargin(IDeviceModelMgr* manager);
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

}  // namespace Otpf
