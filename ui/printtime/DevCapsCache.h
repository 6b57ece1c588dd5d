#pragma once
// The store of computed DeviceCapabilities answers, so that most queries are
// answered without loading the device model. Two stores: the printer's data
// (shared by all users, written when the printer is set up or reconfigured)
// and the user's per-printer key (a copy valid only while its stamp matches
// the printer data's). Two lifetimes: long-term entries ("<name>_LONGTIME",
// valid until a change flag or the forms database says otherwise) and
// short-term user entries ("<name>", valid ten seconds within one UTC hour).
//
// Every entry is a key below "DriverSettings\Capabilities" holding "Data"
// (the answer's output array), "Result" (the return value) and
// "UpdateTime" (a FILETIME for long-term, a SYSTEMTIME for short-term
// entries).

#include <functional>

#include <windows.h>

namespace Otui {

// The bytes an answer's output array takes for a count; a stored "Data" of
// any other size is not used.
using CapsDataSize = std::function<DWORD(DWORD count)>;

class CDevCapsCache {
 public:
  static constexpr DWORD kTargetPrinterData = 1;
  static constexpr DWORD kTargetUser = 2;

  // `stamping`: whether printer-data entries written here get this cache's
  // creation time as their "UpdateTime".
  CDevCapsCache(HANDLE printer, bool stamping);
  virtual ~CDevCapsCache() = default;
  CDevCapsCache(const CDevCapsCache&) = delete;
  CDevCapsCache& operator=(const CDevCapsCache&) = delete;

  // The user's entry: "Data" (with data) and "Result"; with `stamp` also the
  // current time as a short-term "UpdateTime". True when "Result" was written.
  virtual bool SaveToUser(const WString& name, const BYTE* data, DWORD size, LONG result, bool stamp);
  // "Result", and with an output "Data" of exactly `sizeOf(result)` bytes
  // (none needed when that is 0). False on any miss; nothing is written to
  // the output unless everything matched.
  virtual bool LoadFromUser(const WString& name, void* output, const CapsDataSize& sizeOf, LONG& result);
  virtual bool SaveToPrinterData(const WString& name, const BYTE* data, DWORD size, LONG result);
  virtual bool LoadFromPrinterData(const WString& name, void* output, const CapsDataSize& sizeOf, LONG& result);
  // The user's short-term entry was stamped at most ten seconds ago in the
  // current UTC hour.
  virtual bool IsRecent(const WString& name);
  // The user's long-term entry carries the printer data's stamp (and, for
  // `checkForms`, the forms database's last-write time, which must lie in the
  // past).
  virtual bool IsValid(const WString& userKey, const WString& name, bool checkForms);
  // LoadFromUser of the long-term entry below the user key the caller found,
  // when IsValid holds for it; the entry is opened once for both.
  virtual bool LoadValidFromUser(const WString& userKey, const WString& name, bool checkForms, void* output,
                                 const CapsDataSize& sizeOf, LONG& result);
  // The printer data's "FormDBTime" equals the forms database's last-write
  // time, which lies in the past.
  virtual bool IsFormDBUnchanged();
  virtual WString GetUserEntryPath(const WString& userKey, const WString& name);
  virtual WString GetPrinterEntryPath(const WString& name);
  virtual bool StampPrinterData(const WString& name);
  virtual void CopyStampToUser(const WString& name);
  virtual bool WriteFormDBTimeToPrinterData();
  virtual void WriteFormDBTimeToUser();
  virtual bool IsLocalPrinter();
  virtual bool IsFormTimeUncertain() { return m_formsUncertain; }
  // The per-printer user key, when it exists (it is never made here).
  virtual bool GetUserKeyPath(WString& path);
  virtual void StampUserEntry(const WString& name);

  HANDLE GetPrinter() const { return m_printer; }

 private:
  // IsValid once the user's stamp is read (null: the entry has none).
  bool IsValidStamp(const FILETIME* userStamp, const WString& userKey, const WString& name, bool checkForms);
  // A digest of the printer data the answers are computed from (the
  // installable options and the printer's own settings): every entry keeps
  // the one it was computed under, and is a miss once the printer data
  // differs, whoever changed it.
  UINT64 PrinterSettingsStamp() const;

  HANDLE m_printer;
  bool m_formsUncertain = false;
  bool m_stamping;
  FILETIME m_printerStamp{};
  FILETIME m_formsTime{};
  FILETIME m_creationTime{};
};

// The key of the spooler's forms database, whose last-write time moves with
// every form added, changed or deleted.
inline constexpr WCHAR kFormsDatabaseKey[] = W("SYSTEM\\CurrentControlSet\\Control\\Print\\Forms");
// Below the printer's data and the user's per-printer key.
inline constexpr WCHAR kCapabilitiesKey[] = W("DriverSettings\\Capabilities");

}  // namespace Otui
