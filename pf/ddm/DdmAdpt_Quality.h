#pragma once
// Image-quality and colour items: toner saving and its levels, colour
// temperature and gamma (the feature chosen by "PDLKind"), negative image,
// colour matching mode, the twelve fixed densities, the stamp's scale and
// gradation enhancement (inverted on the models of the group).

#include <span>

#include "pf/ddm/DdmAdapter.h"
#include "pf/ddm/DdmCodeTable.h"

namespace Otpf {

// 0x528 toner saving on, 0x720F its level (0 to 3).
class CDdmAdpt_TonerSave : public CDdmAdapter {
 public:
  explicit CDdmAdpt_TonerSave(IDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  // S_OK for both items, also when a write fails.
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// An item whose feature depends on "PDLKind": one for the PostScript core,
// another for the rest; the options are a fixed table of values.
class CDdmAdpt_PdlFeatureTable : public CDdmSingleItemAdapter {
 public:
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;

 protected:
  // The tables are constant data that outlive the adapter.
  CDdmAdpt_PdlFeatureTable(IDeviceModelMgr* manager, WORD id, const char* psFeature, const char* otherFeature,
                           std::span<const DdmOptionValue> table);

 private:
  // E_FAIL when "PDLKind" cannot be read.
  HRESULT Feature(const DEVMODEW* devmode, DWORD size, const char** feature);

  const char* m_psFeature;
  const char* m_otherFeature;
  std::span<const DdmOptionValue> m_table;
};

// 0x11F: 0 "5000K", 1 "6500K", 2 "9300K".
class CDdmAdpt_ColorTemperature : public CDdmAdpt_PdlFeatureTable {
 public:
  explicit CDdmAdpt_ColorTemperature(IDeviceModelMgr* manager);
};

// 0x120: 0 "Lightest" to 4 "Darkest".
class CDdmAdpt_GammaCorrection : public CDdmAdpt_PdlFeatureTable {
 public:
  explicit CDdmAdpt_GammaCorrection(IDeviceModelMgr* manager);
};

// 0x721F: "NegativeImage"; the item exists on black-and-white imagers only.
class CDdmAdpt_NegativeImage : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_NegativeImage(IDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x125: the colour matching mode ("GraphicsMode", "ImageAdjustmentMode").
class CDdmAdpt_ICMMode : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_ICMMode(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x188 to 0x193: one density feature each, a one-hot step in the byte lane
// of its range (low, middle, high).
class CDdmAdpt_FixedQuality : public CDdmAdapter {
 public:
  explicit CDdmAdpt_FixedQuality(IDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x740: "wmScale" in tenths of a percent.
class CDdmAdpt_StampScale : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_StampScale(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// 0x556: "GradationCorrection", its sense inverted on the group's models.
class CDdmAdpt_GradationEnhance : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_GradationEnhance(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;

 private:
  bool ModelInGroup(const DEVMODEW* devmode, DWORD size);
};

}  // namespace Otpf
