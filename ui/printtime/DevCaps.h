#pragma once
// The plug-in's answers to DeviceCapabilities: one answer object per
// capability index (or per group of indexes that share one list), each
// answering first from the capability cache and otherwise from the device
// model. The answers follow the device model's current settings; lists are
// built once per object.

#include <string>
#include <vector>

#include <windows.h>
#include "pf/ddm/DeviceSettingServices.h"
#include "pf/model/PaperFormRecord.h"
#include "ui/printtime/DevCapsCache.h"

namespace Otpf {
class IDeviceModelMgr;
}

namespace Otui {

// Thousandths of a millimetre to the nearest tenth: the descriptions give
// some sizes from inches (A4 as 209,994), applications expect 2100.
constexpr LONG RoundToTenthsOfMillimetre(LONG thousandths) {
  return thousandths >= 0 ? (thousandths + 50) / 100 : -((-thousandths + 50) / 100);
}

// Names in fixed slots: bins 24 units, papers 64, each ended with a zero.
inline constexpr size_t kBinNameSlot = 24;
inline constexpr size_t kPaperNameSlot = 64;
// Copies `name` into a slot of `slot` units, cut so that it ends with a zero
// and no surrogate pair is split; the rest of the slot is zero.
void CopyNameToSlot(const WString& name, WCHAR* slot, size_t units);

class CDevCaps : public Otpf::CDevCaps {
 public:
  CDevCaps(Otpf::IDeviceModelMgr* manager, CDevCapsCache* cache, HRESULT resultCode)
      : m_manager(manager), m_cache(cache), m_resultCode(resultCode) {}
  ~CDevCaps() override = default;
  CDevCaps(const CDevCaps&) = delete;
  CDevCaps& operator=(const CDevCaps&) = delete;

  // The query protocol: the long-term entry (or, with the model loaded, the
  // answer computed and stored for the user), then a recent short-term
  // entry, then the model.
  virtual bool GetCaps(WORD index, bool modelLoaded, void* output, LONG& result);
  virtual bool RefreshCaps(WORD index, DWORD target, bool onlyIfChanged);
  virtual bool IsIndex(WORD index) = 0;
  HRESULT GetResultCode() override { return m_resultCode; }
  virtual bool Compute(WORD index, void* output, LONG& result) = 0;
  virtual bool ComputeAndStore(WORD index, void* output, LONG& result, DWORD target);
  virtual bool GetCacheName(WORD index, WString& name);
  virtual DWORD GetDataSize(WORD index, DWORD count);
  virtual bool LoadShortTerm(WORD index, void* output, LONG& result);
  virtual bool LoadLongTerm(WORD index, void* output, LONG& result, bool modelLoaded);
  virtual void SaveShortTerm(WORD index, const void* output, LONG count);
  virtual bool SaveLongTerm(WORD index, const void* data, LONG count, DWORD target);
  virtual bool IsChanged(WORD index, DWORD target);
  virtual bool CanUseCache(bool modelLoaded);
  // False when the last Compute answered without reading what the answer
  // rests on: such an answer is never cached.
  virtual bool WasComputed() { return true; }

 protected:
  // The current option of a feature in the model's settings; false when it
  // cannot be read.
  bool CurrentOption(const char* feature, std::string& option);
  bool IsFlagOn(const char* flag);
  // GetDataSize of the index, for the cache's size checks.
  CapsDataSize SizeOf(WORD index);

  Otpf::IDeviceModelMgr* m_manager;
  CDevCapsCache* m_cache;
  HRESULT m_resultCode;
};

// DC_DUPLEX: 1 when "DuplexOption" is exactly "True".
class CDevCap_Duplex : public CDevCaps {
 public:
  using CDevCaps::CDevCaps;
  bool IsIndex(WORD index) override { return index == DC_DUPLEX; }
  bool Compute(WORD index, void* output, LONG& result) override;
  bool ComputeAndStore(WORD index, void* output, LONG& result, DWORD target) override;
  bool GetCacheName(WORD index, WString& name) override;
};

// DC_STAPLE: 0 when "Finisher" is exactly "None".
class CDevCap_Staple : public CDevCaps {
 public:
  using CDevCaps::CDevCaps;
  bool IsIndex(WORD index) override { return index == DC_STAPLE; }
  bool Compute(WORD index, void* output, LONG& result) override;
  bool ComputeAndStore(WORD index, void* output, LONG& result, DWORD target) override;
  bool GetCacheName(WORD index, WString& name) override;
  bool WasComputed() override { return m_known; }
  // Set by Compute: whether "Finisher" could be read.
  bool m_known = false;
};

// DC_COLORDEVICE (Unidrv): 0 when "pfsst_ImagerType" is exactly "Mono".
// Its long-term entry is printer data alone.
class CDevCap_ColorDevice : public CDevCaps {
 public:
  using CDevCaps::CDevCaps;
  bool IsIndex(WORD index) override { return index == DC_COLORDEVICE; }
  bool Compute(WORD index, void* output, LONG& result) override;
  bool GetCacheName(WORD index, WString& name) override;
  bool LoadLongTerm(WORD index, void* output, LONG& result, bool modelLoaded) override;
  bool RefreshCaps(WORD index, DWORD target, bool onlyIfChanged) override;
  bool WasComputed() override { return m_known; }
  bool m_known = false;
};

// DC_COLLATE under Unidrv: always 1.
class CDevCap_CollateCaps : public CDevCaps {
 public:
  using CDevCaps::CDevCaps;
  bool IsIndex(WORD index) override { return index == DC_COLLATE; }
  bool Compute(WORD index, void* output, LONG& result) override;
};

// DC_COLLATE under the PostScript core: from spooling and the device's
// storage; answered only with the model loaded.
class CDevCap_CollateCaps_PS : public CDevCaps {
 public:
  using CDevCaps::CDevCaps;
  bool GetCaps(WORD index, bool modelLoaded, void* output, LONG& result) override;
  bool IsIndex(WORD index) override { return index == DC_COLLATE; }
  bool Compute(WORD index, void* output, LONG& result) override;
  bool ComputeAndStore(WORD index, void* output, LONG& result, DWORD target) override;
  bool GetCacheName(WORD index, WString& name) override;
  // 1 when the device has a hard disk or a RAM disk.
  virtual bool ComputeHardwareCollate(LONG& value);
  virtual void SaveLocalMachine(WORD index, LONG value);
};

class CDevCap_TrueType : public CDevCaps {
 public:
  using CDevCaps::CDevCaps;
  bool IsIndex(WORD index) override { return index == DC_TRUETYPE; }
  bool Compute(WORD index, void* output, LONG& result) override;
};

class CDevCap_OrientationCaps : public CDevCaps {
 public:
  using CDevCaps::CDevCaps;
  bool IsIndex(WORD index) override { return index == DC_ORIENTATION; }
  bool Compute(WORD index, void* output, LONG& result) override;
};

class CDevCap_NupCaps : public CDevCaps {
 public:
  using CDevCaps::CDevCaps;
  bool IsIndex(WORD index) override { return index == DC_NUP; }
  bool Compute(WORD index, void* output, LONG& result) override;
};

// DC_ENUMRESOLUTIONS: one (x, y) per "Resolution" option. Its long-term
// entry is printer data alone.
class CDevCap_EnumResolutions : public CDevCaps {
 public:
  using CDevCaps::CDevCaps;
  bool IsIndex(WORD index) override { return index == DC_ENUMRESOLUTIONS; }
  bool Compute(WORD index, void* output, LONG& result) override;
  bool GetCacheName(WORD index, WString& name) override;
  DWORD GetDataSize(WORD, DWORD count) override { return 8 * count; }
  bool LoadLongTerm(WORD index, void* output, LONG& result, bool modelLoaded) override;
  bool RefreshCaps(WORD index, DWORD target, bool onlyIfChanged) override;
  virtual bool BuildResolutionList();
  virtual void CopyResolutions(void* output);

  struct Resolution {
    LONG x;
    LONG y;
  };
  static_assert(sizeof(Resolution) == 8);
  std::vector<Resolution> m_resolutions;
};

// DC_MINEXTENT and DC_MAXEXTENT: the smallest and largest width and length
// over the papers, packed as a POINTS.
class CDevCap_xxxExtentCaps : public CDevCaps {
 public:
  using CDevCaps::CDevCaps;
  bool IsIndex(WORD index) override { return index == DC_MINEXTENT || index == DC_MAXEXTENT; }
  bool Compute(WORD index, void* output, LONG& result) override;
  bool ComputeAndStore(WORD index, void* output, LONG& result, DWORD target) override;
  bool GetCacheName(WORD index, WString& name) override;
  // The extents are values alone: nothing of the caller's buffer is written
  // or kept.
  DWORD GetDataSize(WORD, DWORD) override { return 0; }
  bool IsChanged(WORD index, DWORD target) override;
  virtual bool BuildDimensionList();
  virtual void AddDimensions(const std::vector<std::string>& options);
  virtual bool GetPaperDimension(const std::string& option, SIZE& dimension);
  virtual DWORD GetMaxExtent();
  virtual DWORD GetMinExtent();

  std::vector<SIZE> m_dimensions;
};

// DC_BINS and DC_BINNAMES: the "InputBin" options with their numbers and
// names, the auto-select bin first, emulated bins merged and hidden bins
// left out.
class CDevCap_InputBinCaps : public CDevCaps {
 public:
  using CDevCaps::CDevCaps;
  bool IsIndex(WORD index) override { return index == DC_BINS || index == DC_BINNAMES; }
  bool Compute(WORD index, void* output, LONG& result) override;
  bool ComputeAndStore(WORD index, void* output, LONG& result, DWORD target) override;
  bool GetCacheName(WORD index, WString& name) override;
  DWORD GetDataSize(WORD index, DWORD count) override;
  bool IsChanged(WORD index, DWORD target) override;

  struct Bin {
    WORD number;
    WString name;
  };
  virtual bool BuildBinList();
  virtual void AddBinOptions(const std::vector<std::string>& options, std::vector<Bin>& bins);
  virtual void CopyAnswer(WORD index, void* output);
  virtual void CopyBinIds(void* output);
  virtual void CopyBinNames(void* output);

  std::vector<Bin> m_bins;

 private:
  bool GetBinNumber(const std::string& option, WORD& number);
  std::vector<std::pair<DWORD, DWORD>> GetEmulatedBinMap();
  void RemoveHiddenBins();
};

// DC_PAPERS, DC_PAPERSIZE and DC_PAPERNAMES: one list, in the "PaperSize"
// options' order.
class CDevCap_PaperCaps : public CDevCaps {
 public:
  CDevCap_PaperCaps(Otpf::IDeviceModelMgr* manager, CDevCapsCache* cache, HANDLE printer, bool postScript)
      : CDevCaps(manager, cache, Otpf::kDevCapsReplacesCoreAnswer), m_printer(printer), m_postScript(postScript) {}
  bool IsIndex(WORD index) override { return index == DC_PAPERS || index == DC_PAPERSIZE || index == DC_PAPERNAMES; }
  bool Compute(WORD index, void* output, LONG& result) override;
  bool ComputeAndStore(WORD index, void* output, LONG& result, DWORD target) override;
  bool GetCacheName(WORD index, WString& name) override;
  DWORD GetDataSize(WORD index, DWORD count) override;
  bool IsChanged(WORD index, DWORD target) override;
  bool LoadLongTerm(WORD index, void* output, LONG& result, bool modelLoaded) override;

  virtual bool BuildPaperList();
  virtual void AddPaperOptions(const std::vector<std::string>& options);
  virtual bool AddPaperRecord(const std::string& option);
  virtual bool IsCustomFormSelected(bool modelLoaded);
  virtual void AddSelectedForm() {}
  virtual void CopyAnswer(WORD index, void* output);
  virtual void CopyPaperNumbers(void* output);
  virtual void CopyPaperNames(void* output);
  virtual void CopyPaperSizes(void* output);
  static void ToTenthsOfMillimetre(SIZE& size);
  virtual bool GetFormName(const std::string& option, WString& name);
  virtual bool GetPaperDisplayName(const std::string& option, WString& name);
  virtual WString GetPaperName(const Otpf::PaperFormRecord& record) = 0;
  virtual bool GetPaperDimension(const std::string& option, SIZE& size);
  // The dimension a paper record takes: GetPaperDimension here.
  virtual bool GetRecordDimension(const std::string& option, SIZE& size) { return GetPaperDimension(option, size); }
  virtual bool GetFormId(const std::string& option, DWORD& id);
  virtual bool GetFormType(const std::string& option, DWORD& type);
  // Stores DC_PAPERS, DC_PAPERSIZE and DC_PAPERNAMES, in this order, until
  // one fails.
  virtual bool StoreAllAnswers(LONG count, DWORD target);

  // Paper number, width and length (tenths of a millimetre), form type,
  // option keyword, form name and display name of each paper.
  std::vector<Otpf::PaperFormRecord> m_records;

 protected:
  HANDLE m_printer;
  bool m_postScript;
};

class CDevCap_PaperCaps_Uni : public CDevCap_PaperCaps {
 public:
  CDevCap_PaperCaps_Uni(Otpf::IDeviceModelMgr* manager, CDevCapsCache* cache, HANDLE printer)
      : CDevCap_PaperCaps(manager, cache, printer, false) {}
  bool BuildPaperList() override;
  void AddSelectedForm() override;
  bool GetRecordDimension(const std::string& option, SIZE& size) override {
    return GetCustomPaperDimension(option, size);
  }
  WString GetPaperName(const Otpf::PaperFormRecord& record) override { return record.displayText; }
  // As GetPaperDimension; a chosen "SpecifySize" gives the current custom
  // width and length.
  virtual bool GetCustomPaperDimension(const std::string& option, SIZE& size);

 private:
  std::vector<BYTE> m_forms;  // FORM_INFO_1W array of EnumFormsW
  DWORD m_formCount = 0;
  bool m_formsRead = false;
};

class CDevCap_PaperCaps_PS : public CDevCap_PaperCaps {
 public:
  CDevCap_PaperCaps_PS(Otpf::IDeviceModelMgr* manager, CDevCapsCache* cache, HANDLE printer);
  bool BuildPaperList() override;
  bool AddPaperRecord(const std::string& option) override;
  WString GetPaperName(const Otpf::PaperFormRecord& record) override { return record.name; }

  struct Form {
    WString name;
    SIZE size;  // thousandths of a millimetre
  };
  std::vector<Form> m_formTable;

 private:
  void LoadFormTable();
  bool AddCustomSizeRecord();
};

}  // namespace Otui
