#pragma once
// The paper source combo box: each row shows, beside the tray's name and
// state icon, the paper the device reports loaded in that tray (a feed
// direction icon, size with direction, type and colour) in aligned columns.
// Trays are numbered in the device's tray sequence ("ValidTray", written at
// creation without the trays the constraints hide); the bypass tray's
// number depends on where the list shows it. A list too narrow for its rows
// is widened to the full row and a tool tip shows the whole row.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/ComboBox.h"
#include "ui/display/ToolTip.h"

namespace Otpf {

// The texts of one row, made while filling.
class CTrayInfo {
 public:
  virtual ~CTrayInfo() = default;

  WString paperType;
  WString paperSize;
  WString paperColor;
};

class CComboBox_InputBinAndPaperInfo : public CComboBox {
 public:
  CComboBox_InputBinAndPaperInfo(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name,
                                 bool showAutoPaper)
      : CComboBox(info, dataMgr, parent, std::move(name)), m_showAutoPaper(showAutoPaper) {}
  ~CComboBox_InputBinAndPaperInfo() override;

  // The given tool tip is not used: the control has its own.
  bool Create(CToolTip* toolTip) override;
  LRESULT Update() override;
  void Refresh(int flags, bool forced) override;
  void DrawItemImage(DRAWITEMSTRUCT& item) override;
  void DrawItemText(const DRAWITEMSTRUCT& item) override;
  void AttachToolTip(CToolTip* toolTip) override;
  void GetFullItemText(WString& text) override;

  // The tray number of a list position before the composition adjustment;
  // -1 for none.
  int ItemToTrayNumber(int position);
  const std::vector<std::string>& GetValidTrays() const { return m_validTrays; }
  // The row texts of an option key; null when the row has none.
  const CTrayInfo* FindTrayInfo(const std::string& key) const;
  int GetNameColumnWidth() const { return m_nameWidth; }
  bool ShowsAutoPaper() const { return m_showAutoPaper; }
  int GetSizeColumnWidth() const { return m_sizeWidth; }
  int GetTypeColumnWidth() const { return m_typeWidth; }
  int GetColorColumnWidth() const { return m_colorWidth; }
  int GetTotalWidth() const { return m_totalWidth; }
  // The feed-direction icon of a direction option; null for none.
  HICON LoadDirectionIcon(const std::string& direction);

 private:
  void SetUpTrayOrder();
  void ReadValidTrays();
  int BypassPosition();
  void ComputeColumns();
  // "<base><n>" with n the tray number adjusted to the tray composition;
  // empty when n is no tray or needs more than two digits.
  std::string TrayFeature(const char* base, int tray);
  WString GetTrayPaperSizeText(int tray);
  WString GetTrayPaperTypeText(int tray);
  WString GetTrayPaperColorText(int tray);
  bool HasPaperColor(int tray);
  WString GetAutoPaperTypeText();
  WString GetAutoPaperColorText();
  WString GetBypassPaperTypeText();
  bool IsTransparency(const std::string& option);
  WString TransparencyName();
  int DialogUnitsX(int units);
  int ScaledPixels(HDC hdc, int pixels);
  // The column text drawn from left to right in the row.
  void DrawColumn(const DRAWITEMSTRUCT& item, const WString& text, int left, int right);

  std::vector<std::string> m_validTrays;
  bool m_showAutoPaper;
  std::map<std::string, std::unique_ptr<CTrayInfo>> m_trays;
  int m_nameWidth = 0;
  int m_typeWidth = 0;
  int m_sizeWidth = 0;
  int m_colorWidth = 0;
  int m_totalWidth = 0;
  CToolTip m_ownToolTip;
  WString m_sharedNames;
};

}  // namespace Otpf
