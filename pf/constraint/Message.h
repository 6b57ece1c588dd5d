#pragma once
// One message box of the numbered messages: a caption and paragraphs, each a
// text (given, or loaded by string id from the string modules) with its own
// inserts, joined with nothing between them and shown either as a plain
// modal box or as the shell's box with a "do not show again" check box.

#include <string>
#include <vector>

#include <windows.h>

namespace Otpf {

class IDataMgr;

// One paragraph: its text and the texts of its inserts ("%1", "%2", ...).
struct MessagePart {
  WString text;
  std::vector<WString> arguments;
};

class CMessage {
 public:
  // `stringModules`: the comma-separated string resource modules (copied);
  // `style`: MessageBoxW's style flags.
  CMessage(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow, UINT style);
  virtual ~CMessage();
  CMessage(const CMessage&) = delete;
  CMessage& operator=(const CMessage&) = delete;

  virtual void SetCaption(const WString& caption);
  // False when no module holds the id; the caption is then unchanged.
  virtual bool LoadCaption(UINT id);
  virtual void AddText(const WString& text, const std::vector<WString>& arguments);
  // A paragraph is added even when no module holds the id (with an empty
  // text), so the box still shows.
  virtual void AddTextById(UINT id, const std::vector<WString>& arguments);
  // MessageBoxW's answer: 1 OK, 2 Cancel, 6 Yes, 7 No; 0 when the box fails.
  virtual int Show();
  // The shell's check-box box (the joined text and one line feed). When the
  // user ticked the box before for `valueName`, nothing is shown and
  // `defaultResult` is the answer.
  virtual int ShowWithCheck(int defaultResult, const WString& valueName);

  // The paragraphs formatted and joined.
  WString BuildText() const;

  const WString& GetCaption() const { return m_caption; }
  const std::vector<MessagePart>& GetParts() const { return m_parts; }

 private:
  IDataMgr* m_dataMgr;
  WString m_stringModules;
  HWND m_ownerWindow;
  UINT m_style;
  WString m_caption;
  std::vector<MessagePart> m_parts;
};

// A paragraph's text with its inserts expanded by the system formatter. An
// insert number beyond the arguments expands to an empty text; a text the
// formatter refuses contributes nothing.
WString FormatMessagePart(const MessagePart& part);

}  // namespace Otpf
