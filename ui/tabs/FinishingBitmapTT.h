#pragma once
// The tool tips of the finishing preview's six status icons: a rectangle
// tool over each icon's cell, shown only while the settings behind the
// icon are in effect, with lines that pair a feature's name with its
// current option's name.

#include <array>
#include <memory>
#include <string>

#include <windows.h>

namespace Otpf {

class CFinishingBitmap;
class CToolTip;
class IDataMgr;

class CFinishingBitmapTT {
 public:
  static constexpr UINT kFirstTool = 23300;
  static constexpr int kEntries = 6;
  // Characters of a tip, its terminating zero included.
  static constexpr size_t kTextCapacity = 256;

  struct Entry {
    UINT32 shown = 0;
    WString text;
  };

  // None owned.
  CFinishingBitmapTT(CToolTip* toolTip, IDataMgr* dataMgr, CFinishingBitmap* control);
  virtual ~CFinishingBitmapTT() = default;

  LRESULT Init();
  LRESULT Update(HWND dialog, int ctrlId);
  void BuildTipTexts();
  bool MakeOrientationTip(Entry& entry);
  bool MakeCollateTip(Entry& entry);
  bool MakeInsertsTip(Entry& entry);
  bool MakeOverlayTip(Entry& entry);
  bool MakeMixedSizeTip(Entry& entry);
  bool MakeFoldTip(Entry& entry);

  bool AppendFeatureLine(const std::string& feature, const std::string& option, WString& text);
  void AppendStringId(UINT id, WString& text);
  void AppendTipText(const WString& piece, WString& text);

  const Entry* GetEntries() const { return m_entries ? m_entries->data() : nullptr; }
  // The region of entry i relative to the picture's window.
  static RECT EntryRegion(int entry);

 private:
  std::string Option(const std::string& feature);
  // A line of its own: the separator before all but the first.
  bool AppendLine(const std::string& feature, const std::string& option, WString& text);

  CToolTip* m_toolTip;
  IDataMgr* m_dataMgr;
  CFinishingBitmap* m_control;
  std::unique_ptr<std::array<Entry, kEntries>> m_entries;
};

}  // namespace Otpf
