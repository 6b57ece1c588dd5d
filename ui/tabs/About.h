#pragma once
// The About dialog: the model's name, the plug-in's version with the
// sheet's mode, an optional comment, the legal notices of the plug-in and
// (for the PostScript driver) of the driver's configuration file, and the
// maker's logo with the comment drawn over it. The dialog grows to hold
// the logo. Every text is built once, before the dialog shows.

#include <string>

#include <windows.h>
#include "pf/model/DataMgr.h"
#include "ui/controls/BitmapCtrl.h"
#include "ui/controls/StaticText.h"
#include "ui/display/DspDlg.h"
#include "ui/common/SystemUIInfo.h"

namespace Otpf {

// Dialog items the About dialog's code reaches by number.
inline constexpr int kAboutLogoBaseItem = 30081;  // the logo ends below it
inline constexpr int kAboutCommentItem = 3807;
inline constexpr int kAboutCommentEndItem = 3805;
inline constexpr int kAboutScaledItem = 3802;
inline constexpr int kAboutMovedItem = 3803;

bool GetAboutModelName(IDataMgr& dataMgr, WString& out);
bool GetAboutVersionText(IDataMgr& dataMgr, Otui::CSystemUIInfo* info, WString& out, HWND dialog);
bool GetAboutCommentText(IDataMgr& dataMgr, WString& out);
bool GetAboutLegalText(IDataMgr& dataMgr, WString& out);
// Appends string 8309, the driver configuration file's product version, a
// line break and its legal notice; false, `out` unchanged, when the file's
// version information cannot be read.
bool GetDriverVersionText(IDataMgr& dataMgr, WString& out);
// The product version and the legal notice of a module's own version
// resource (0 and empty without one); false when no legal notice is found.
bool ReadModuleVersionInfo(HMODULE module, DWORD& productHigh, DWORD& productLow, WString& legal);
// Doubles every "&", so that a static control shows the text as it is.
WString DoubleAmpersands(const WString& text);
// Black when "CorporateLogo" names "Black" first in "*FontColor:", else
// white.
COLORREF GetLogoTextColor(IDataMgr& dataMgr);
// `format` with its conversions ("%d", "%u", "%x", "%s", with flags and a
// width) replaced by the given values in order; each value is written as
// its kind is, whatever the conversion says. The text is never handed to a
// formatting function.
WString SubstituteVersionFormat(const WString& format, const DWORD (&numbers)[4], const WString& text,
                                int lastNumber);

class CDlgAbout : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  INT_PTR InitControls(CMsgInfo* msg) override;
};

class CStaticText_VersionInfo : public CStaticText {
 public:
  CStaticText_VersionInfo(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name,
                          std::string owner);
  ~CStaticText_VersionInfo() override;

  LRESULT Update() override;
  LRESULT OnCtlColorStatic(CMsgInfo* msg) override;
  // Neither dimmed for lack of permission nor hidden without a feature.
  int GetEffectiveState() override { return GetState(); }

  const WString& GetShownText() const { return m_text; }
  const LOGFONTW& GetFontDescription() const { return m_logFont; }

 private:
  WString m_text;
  LOGFONTW m_logFont{};
  HFONT m_font = nullptr;
};

class CBitmapCtrl_CorporationLogo : public CBitmapCtrl {
 public:
  CBitmapCtrl_CorporationLogo(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name);
  ~CBitmapCtrl_CorporationLogo() override;

  LRESULT Init() override;
  LRESULT OnPaint(CMsgInfo* msg) override;

  virtual bool GetChildRect(HWND window, RECT& rect);
  virtual bool OffsetChild(int item, int dx, int dy);
  virtual bool ScaleChild(int item, float sx, float sy);
  virtual void DrawLogo(HDC dc);

  const WString& GetComment() const { return m_comment; }

 private:
  HBITMAP LoadLogo();
  bool MoveChild(HWND window, RECT rect);

  WString m_comment;
  // The picture the static control shows; a static control never frees it.
  HBITMAP m_picture = nullptr;
};

}  // namespace Otpf
