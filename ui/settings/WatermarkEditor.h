#pragma once
// The watermark editor: the dialog that edits the current watermark (name,
// kind, text, font, colour, bitmap file, position and offsets) and stores it
// as one of the user's watermarks on OK, with its own controls: the name and
// text boxes, the position buttons, the colour, font and bitmap choosers and
// the Defaults button.

#include <memory>
#include <string>

#include <windows.h>
#include "pf/model/DataMgr.h"
#include "ui/controls/Button.h"
#include "ui/controls/EditBox.h"
#include "ui/controls/RadioButtons.h"
#include "ui/display/DspDlg.h"
#include "ui/display/WaterMarkList.h"

namespace Otpf {

// Dialog items of the editor's template that the editor addresses itself.
inline constexpr int kEditorNameItem = 41002;
inline constexpr int kEditorBitmapItem = 41011;
inline constexpr int kEditorHorizontalItem = 41038;
inline constexpr int kEditorVerticalItem = 41040;

// A stored watermark name is at most this many UTF-16 units: its hex form
// names a registry key.
inline constexpr size_t kMostWatermarkNameUnits = 63;

// Set when the bitmap chooser took a file: the editor's preview ignores the
// mouse message that follows (the click that closed the file dialog).
bool& BitmapJustChosen();

// The string of the description's "String" modules; empty when none holds it.
WString LoadEditorString(IDataMgr& dataMgr, UINT id);

// Remembers the name it was opened on ("wmOldName") and tells the model it
// is open; a new watermark starts from the defaults with the default name
// and text. OK checks the name against both stores and the list's room,
// drops what the kind does not use and stores the watermark; it stays open,
// saying why, wherever the watermark cannot be stored.
class CDlgEditWatermark : public CDspDlg {
 public:
  CDlgEditWatermark(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission);
  CWaterMarkList* GetWaterMarks() const { return m_waterMarks; }

  INT_PTR OnInitDialog(CMsgInfo* msg) override;
  INT_PTR OnOK(CMsgInfo* msg) override;

 protected:
  // Shows message 29 or 30 where the name or the list's room asks for it;
  // false when the dialog stays.
  virtual bool ConfirmName(const WString& name);
  // The settings a kind does not use back to their neutral values.
  virtual void ClearUnusedSettings();
  // Puts the focus on a dialog item; always 0, the dialog stays.
  INT_PTR StayAt(int item);

 private:
  std::unique_ptr<CWaterMarkList> m_ownList;
  CWaterMarkList* m_waterMarks = nullptr;
};

// The name and the text of a watermark: every keystroke goes to the
// feature (the preview follows it); a text made only of white space, or a
// name longer than a stored name can be, is refused when the box is left
// (message 96) and the last good text returns.
class CEditBox_WmName : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
  void UpdateValueDisplay() override;
  LRESULT OnEditUpdate(CMsgInfo* msg) override;
  LRESULT OnKillFocus(CMsgInfo* msg) override;
  bool IsLengthValid(const WString& text) override;
  void ShowValueError() override;

 private:
  bool IsNameBox();
};

// A new position starts without offsets.
class CRadioButtons_WmPosition : public CRadioButtons {
 public:
  using CRadioButtons::CRadioButtons;
  LRESULT OnCommand(CMsgInfo* msg) override;
};

// The three choosers: a click opens the chooser (Open) and then posts the
// update, so that the preview and the boxes show the choice.
class CButton_OpenChooser : public CButton {
 public:
  using CButton::CButton;
  LRESULT OnCommand(CMsgInfo* msg) override;
  // True when the user chose something and it was stored.
  virtual bool Open() = 0;
  // The style of a button that opens a dialog.
  WString MakeDisplayText() override;
};

// "wmColor" through the colour dialog; the current colour is the first of
// the custom colours.
class CButton_OpenStampColor : public CButton_OpenChooser {
 public:
  using CButton_OpenChooser::CButton_OpenChooser;
  bool Open() override;
};

// "wmLogfont" through the font dialog, within the sizes the feature's
// "*MinValue:" and "*MaxValue:" allow; sizes are stored in points and shown
// to the dialog in screen pixels.
class CButton_OpenStampFont : public CButton_OpenChooser {
 public:
  CButton_OpenStampFont(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int style,
                        std::string owner);
  bool Open() override;
  // The stored font with its height and width in screen pixels; false when
  // none can be read.
  virtual bool GetLogFont(LOGFONTW& font);
  // Stores a font whose height and width are in screen pixels.
  virtual bool SetLogFont(const LOGFONTW& font);

 private:
  int m_xPixelsPerInch = 96;
  int m_yPixelsPerInch = 96;
};

// "wmBitmap" through the file dialog; a file the drawing layer cannot read
// as a bitmap is refused with a message and not stored.
class CButton_OpenSelectBitmap : public CButton_OpenChooser {
 public:
  using CButton_OpenChooser::CButton_OpenChooser;
  LRESULT OnCommand(CMsgInfo* msg) override;
  bool Open() override;
};

// The editor's defaults: a predefined watermark being edited comes back as
// predefined, anything else as a new watermark; the typed name stays.
class CButton_DefaultWatermark : public CButton {
 public:
  CButton_DefaultWatermark(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int style,
                           std::string owner);
  INT64 RunDefault() override;
  CWaterMarkList& GetWaterMarkList() { return *m_list; }

 private:
  std::unique_ptr<CWaterMarkList> m_ownList;
  CWaterMarkList* m_list = nullptr;
};

}  // namespace Otpf
