#pragma once
// The Paper/Output tab's own controls (shared with the basic and tray tabs
// where those show them): the status button that starts the status program
// or opens the device's web page, the load-setting button, the paper
// summary button, the link indicator, the maker's logo and web-site button,
// the output method and colour lists with their picture and the Defaults
// button. Also what the tab does on opening and applying.
//
// Controls below the finisher area move up by the tab's layout offset when
// the device shows no finisher controls.

#include <memory>
#include <string>

#include <windows.h>
#include "pf/constraint/CstHandler.h"
#include "pf/model/DataMgr.h"
#include "ui/controls/BitmapCtrl.h"
#include "ui/controls/Button.h"
#include "ui/controls/ComboBox.h"

namespace Otpf {

// Keeps the current settings as the "Previous" saved setting; nothing for
// the PostScript language or in a protected browser process. Results are
// not reported.
void SavePreviousSettings(IDataMgr& dataMgr);

// Moves the control's window by the tab's layout offset when there is one,
// and its title too when asked and the control has one.
void MoveByPaperOutputOffset(CCtrlBase& control, bool withTitle);

// The web address of the device's own web server from the address the
// device reports: "http://" the address "/". Only a host name, an IPv4
// literal or a bracketed IPv6 literal is taken, optionally already written
// as an http or https address of that host; false for anything else.
bool MakeDeviceWebAddress(const std::string& address, WString& url);

// Opens description string 8311 in the browser; what the shell answers is
// not looked at.
void OpenMakerWebSite(IDataMgr& dataMgr);

// Starts the status program (" -u": the user asked) when bound to
// "InvokeBidi", else opens the device's web page.
class CButton_PrinterStatus : public CButton {
 public:
  using CButton::CButton;
  ~CButton_PrinterStatus() override = default;
  LRESULT OnCommand(CMsgInfo* msg) override;
  void StartStatusProgram();
  void OpenDeviceWebPage();
};

// The model's state of the load-setting button: disabled while the user has
// no saved settings of the printer.
class CCstHandler_OpenLoadSetting : public CCstHandler_Override {
 public:
  CCstHandler_OpenLoadSetting(ICstHandler* wrapped, IDataMgr* dataMgr)
      : CCstHandler_Override(wrapped), m_dataMgr(dataMgr) {}
  ~CCstHandler_OpenLoadSetting() override = default;
  DWORD GetFeatureState(const std::string& feature) override;

 private:
  IDataMgr* m_dataMgr;
};

class CButton_OpenLoadSetting : public CButton {
 public:
  using CButton::CButton;
  ~CButton_OpenLoadSetting() override;
  bool Create(CToolTip* toolTip) override;

 private:
  std::unique_ptr<CCstHandler_OpenLoadSetting> m_handler;
};

class CButton_SelectPaper : public CButtonSummary {
 public:
  using CButtonSummary::CButtonSummary;
  virtual void SetIntValue(int value) { m_intValue = value; }

 private:
  int m_intValue = 0;
};

// Shown while the printer's status program reports the link up ("BidiLink"
// 1 under the printer's "Printer Bidi" key). While bidirectional
// communication was on at its creation it reads the value every 5 seconds
// and redraws itself when the state changed; the page is not marked
// changed by it. A click starts the status program.
class CActionBitmap_BidiLink : public CActionBitmap {
 public:
  static constexpr UINT_PTR kTimerId = 1;
  static constexpr UINT kPeriod = 5000;

  using CActionBitmap::CActionBitmap;
  ~CActionBitmap_BidiLink() override;
  bool Create(CToolTip* toolTip) override;
  LRESULT Update() override;
  LRESULT OnMouseMessage(CMsgInfo* msg) override;
  bool OnAction(CMsgInfo* msg) override;

  DWORD GetLinkState() const { return m_linkState; }
  bool IsPolling() const { return m_reader != nullptr; }

 private:
  struct LinkReader {
    HANDLE printer;
    WString subKey;
  };
  std::unique_ptr<LinkReader> m_reader;
  DWORD m_linkState = 0;
};

// The maker's logo: as large as its bitmap; a click opens the web site.
class CActionBitmap_Corporation : public CActionBitmap {
 public:
  using CActionBitmap::CActionBitmap;
  LRESULT Init() override;
  bool OnAction(CMsgInfo* msg) override;
};

class CButton_ExecuteWebSite : public CButton {
 public:
  using CButton::CButton;
  LRESULT OnCommand(CMsgInfo* msg) override;
  // Never disabled for lack of permission.
  int AdjustStateForDataType(int state) override { return state; }
};

// The output lists move with the layout offset and hide when their feature
// is not available.
class CComboBox_OutputMethod : public CComboBox {
 public:
  using CComboBox::CComboBox;
  ~CComboBox_OutputMethod() override = default;
  bool Create(CToolTip* toolTip) override;
};

class CComboBox_OutputColor : public CComboBox {
 public:
  using CComboBox::CComboBox;
  ~CComboBox_OutputColor() override = default;
  bool Create(CToolTip* toolTip) override;
};

class CBitmapCtrl_OutputColor : public CSelectOptionBitmap {
 public:
  using CSelectOptionBitmap::CSelectOptionBitmap;
  bool Create(CToolTip* toolTip) override;
};

// Defaults by the page-description language: "PCL" and "RZL" forget the
// selected saved setting; "PS" and "PCL" keep the external data features.
class CButton_DefaultPaperOutput : public CButton {
 public:
  using CButton::CButton;
  ~CButton_DefaultPaperOutput() override = default;
  INT64 RunDefault() override;
};

}  // namespace Otpf
