#pragma once
// Watermarks as the escape interface and the adapters see them: the drawing
// record of the current watermark (the "wm" features of the model), the
// predefined watermarks of the description ("WaterMarkDefaultList") and the
// user's own, kept per user in the registry.

#include <cstddef>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

namespace Otpf {

class IDataMgr;
class IDeviceModelMgr;
class CCurrentUserRegAccess;

// The clock a time stamp is formatted from; null: the system clock. Set
// once by a test, before any time stamp is made.
using WatermarkClock = time_t (*)();
void SetWatermarkClock(WatermarkClock clock);

// The plain record a watermark is drawn from; never leaves the process.
struct WatermarkRecord {
  INT32 type;        // 0 text, 1 bitmap, 2 time stamp
  INT32 timeFormat;  // 0 to 7
  WCHAR text[65];
  WCHAR bitmapFile[261];
  LOGFONTW font;     // height and width in points
  COLORREF color;
  INT16 angle;
  INT16 scale;
  INT16 density;
  INT32 position;    // 0 to 8
  INT32 horizontal;  // tenths of a millimetre
  INT32 vertical;
  INT32 border;      // 0 none, 1 circle, 2 square
  bool repeatOnWholePage;
};
static_assert(sizeof(LOGFONTW) == 92);
static_assert(offsetof(WatermarkRecord, font) == 660);
static_assert(offsetof(WatermarkRecord, position) == 764);
static_assert(sizeof(WatermarkRecord) == 784);

// Converts between the "wm" features of a model and one record.
class CWatermarkInfo {
 public:
  explicit CWatermarkInfo(IDeviceModelMgr& manager) : m_manager(manager) {}
  virtual ~CWatermarkInfo() = default;

  // Fills m_record from the features; false at the first item that fails
  // (the items before it keep their new values). A time stamp is formatted
  // in the user's own forms with a locale of its own: the process's locale
  // stays as the host set it.
  bool Load();
  // Load, then the record into `out`; `out` untouched on failure.
  bool GetWatermark(WatermarkRecord& out);
  // Writes m_record into the features; true when any item was written.
  bool Save();

  WatermarkRecord m_record{};

 private:
  bool FormatTimeStamp();

  IDeviceModelMgr& m_manager;
};

// The predefined watermarks: the options of "WaterMarkDefaultList".
class CWaterMarkPreDef {
 public:
  explicit CWaterMarkPreDef(IDataMgr& dataMgr);
  virtual ~CWaterMarkPreDef() = default;

  virtual bool HasName(const WString& name);
  virtual HRESULT ApplyToFeatures(IDataMgr& dataMgr, const WString& name);
  virtual DWORD GetCount();
  virtual DWORD GetMaxCount();
  virtual std::vector<WString> GetNames();
  virtual void ReadLogFont(IDataMgr& dataMgr, const std::string& option, LOGFONTW& font);
  virtual DWORD ParseFlagNames(const std::string& text);
  virtual LONG NameToValue(const std::string& text);
  virtual std::string GetAttributeText(IDataMgr& dataMgr, const std::string& option, const std::string& keyword);
  virtual bool GetAttributeBool(IDataMgr& dataMgr, const std::string& option, const std::string& keyword);
  virtual WString GetAttributeWide(IDataMgr& dataMgr, const std::string& option, const std::string& keyword);
  virtual LONG GetAttributeInt(IDataMgr& dataMgr, const std::string& option, const std::string& keyword);

  // The list of the description that the data manager's model reads, made
  // on first use and kept with that description (a process may serve
  // several drivers); a list of its own when no description is at hand.
  static std::shared_ptr<CWaterMarkPreDef> ForDescription(IDataMgr& dataMgr);

 protected:
  CWaterMarkPreDef() = default;  // for doubles

 private:
  std::vector<WString> m_names;
  std::map<WString, std::string> m_options;  // name -> option keyword
};

// The user's watermarks: one registry subkey per watermark below the
// description's per-user base key, "WaterMark".
class CWaterMarkUserDef {
 public:
  explicit CWaterMarkUserDef(IDataMgr& dataMgr);
  virtual ~CWaterMarkUserDef() = default;

  virtual bool HasName(const WString& name);
  virtual bool IsModified(IDataMgr& dataMgr);
  virtual HRESULT SaveOrRevert(IDataMgr& dataMgr, bool revert);
  virtual HRESULT DeleteAll();
  virtual HRESULT Delete(const WString& name);
  virtual HRESULT Save(IDataMgr& dataMgr, const WString& name);
  virtual HRESULT Load(IDataMgr& dataMgr, const WString& name);
  virtual DWORD GetCount();
  // The options of "Watermark" less the one that stands for none; 0 when it
  // has none.
  virtual DWORD GetMaxCount(IDataMgr& dataMgr);
  // In "Order" order; entries of one order in the order the key lists them,
  // those whose order has no place in the list after them. A subkey whose
  // name cannot be read or is no watermark's name is passed over, never
  // the ones after it; the second form counts those in `unreadable`.
  virtual HRESULT GetNames(std::vector<WString>& names);
  HRESULT GetNames(std::vector<WString>& names, DWORD& unreadable);
  virtual HRESULT DeleteKey(const WString& name);

  // The store under the per-user key of the description that the data
  // manager's model reads, kept with that description as the predefined
  // list is.
  static std::shared_ptr<CWaterMarkUserDef> ForDescription(IDataMgr& dataMgr);

  // Where the store's key lies below HKEY_CURRENT_USER.
  const WString& GetKeyPath() const { return m_keyPath; }

 protected:
  CWaterMarkUserDef() = default;  // for doubles
  // The values of one watermark's subkey (tests give one whose writes fail).
  virtual std::unique_ptr<CCurrentUserRegAccess> EntryAccess(const WString& name);
  // Writes the orders 0 to n-1 of the names, in their order, where they
  // differ.
  void WriteOrders(const std::vector<WString>& names);

 private:
  WString m_keyPath;  // below HKEY_CURRENT_USER
};

namespace detail {
// What the description of the data manager's model keeps under `name`,
// made by `make` on its first use; made afresh, kept by nobody, when the
// manager has no description.
std::shared_ptr<void> KeptWithDescription(IDataMgr& dataMgr, const std::string& name,
                                          const std::function<std::shared_ptr<void>()>& make);
}  // namespace detail

}  // namespace Otpf
