/*
 * Carries a watermark between the "wm" features of a model and one drawing record, and lets
 * objects be shared by all who use one description. Loading turns option names into table indices
 * and cuts texts to their fields; saving turns the indices back into names and tries each item on
 * its own. For a time stamp the text comes from the clock and the user's locale instead of the
 * text feature. The replaceable clock and the lock around the making of shared objects are state
 * of the whole process.
 */
#include "pf/ddm/Watermark.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <iterator>
#include <list>
#include <locale>
#include <memory>
#include <mutex>
#include <sstream>
#include <string_view>

#include <prcomoem.h>
#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/AttributeCache.h"
#include "pf/description/DXDSingleton.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

// The index in each table is the number the record holds, so the order is part of the record's
// meaning: Load takes type 2 for a time stamp because "TimeStamp" stands third here.
constexpr std::array<const char*, 3> kTypes = {"Text", "Bitmap", "TimeStamp"};
constexpr std::array<const char*, 3> kBorders = {"Off", "Circle", "Square"};
// Row by row from the top left: "RightTop" is 2, "Center" 4 and "RightBottom" 8.
constexpr std::array<const char*, 9> kPositions = {"LeftTop",    "Top",    "RightTop",    "Left",       "Center",
                                                   "Right",      "LeftBottom", "Bottom", "RightBottom"};
struct TimeFormat {
  const char* name;
  const wchar_t* format;
};
// The formats are strftime conversions: %x and %X are the locale's own date and time, %a its short
// weekday, %Z the time zone's name.
constexpr std::array<TimeFormat, 8> kTimeFormats = {{{"DateAndTime", L"%x %X"},
                                                     {"Date", L"%x"},
                                                     {"Time", L"%X"},
                                                     {"WeekdayDateAndTime", L"%a %x %X"},
                                                     {"WeekdayAndDate", L"%a %x"},
                                                     {"WeekdayDateTimeAndTimeZone", L"%a %x %X %Z"},
                                                     {"DateTimeAndTimeZone", L"%x %X %Z"},
                                                     {"TimeAndTimeZone", L"%X %Z"}}};

// The comparison is exact, case included. A name outside the table gives -1, which callers must
// test before they use the result as an index.
template <size_t N>
int IndexOf(const std::array<const char*, N>& table, const std::string& name) {
  for (size_t i = 0; i < N; ++i) {
    if (name == table[i]) return static_cast<int>(i);
  }
  return -1;
}

int TimeFormatIndex(const std::string& name) {
  for (size_t i = 0; i < kTimeFormats.size(); ++i) {
    if (name == kTimeFormats[i].name) return static_cast<int>(i);
  }
  return -1;
}

// Copies at most N - 1 units and always ends the field.
template <size_t N>
void CopyText(WCHAR (&field)[N], const WString& text) {
  // Clearing the whole field first supplies the terminator and leaves nothing of a longer earlier
  // text behind the new one.
  std::memset(field, 0, sizeof(field));
  const size_t count = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), count * sizeof(WCHAR));
}

template <size_t N>
WString FieldText(const WCHAR (&field)[N]) {
  // The search stops at N, so a field filled to its last unit without a terminator is still read
  // within its bounds.
  size_t length = 0;
  while (length < N && field[length] != 0) ++length;
  return WString(field, length);
}

// The C run-time's wide text (UTF-32 here) as UTF-16.
WString FromRuntimeWide(const wchar_t* text) {
  WString out;
  for (; *text != 0; ++text) {
    const auto point = static_cast<char32_t>(*text);
    // Points past the first plane need two units. U+1F600 less 0x10000 is 0xF600: its upper ten
    // bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
    if (point >= 0x10000 && point <= 0x10FFFF) {
      out.push_back(static_cast<WCHAR>(0xD800 + ((point - 0x10000) >> 10)));
      out.push_back(static_cast<WCHAR>(0xDC00 + ((point - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<WCHAR>(point));
    }
  }
  return out;
}

}  // namespace

// --- Record and features ----------------------------------------------------

namespace {

// Atomic, so that a thread formatting a stamp while another sets the clock reads either the old
// pointer or the new one.
std::atomic<WatermarkClock> g_watermarkClock{nullptr};

// The user's own locale as an object of its own; the classic one when the
// user's cannot be made.
std::locale UserLocale() {
  try {
    // The empty name asks for the locale of the environment; the constructor throws when the
    // system has no locale of that name.
    return std::locale("");
  } catch (const std::exception&) {
    return std::locale::classic();
  }
}

}  // namespace

void SetWatermarkClock(WatermarkClock clock) { g_watermarkClock.store(clock); }

bool CWatermarkInfo::FormatTimeStamp() {
  std::string name;
  if (FAILED(m_manager.GetOptionString("wmTimeFormat", name))) return false;
  const int index = TimeFormatIndex(name);
  if (index < 0) return false;
  const WatermarkClock clock = g_watermarkClock.load();
  const std::time_t now = clock != nullptr ? clock() : std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's own structure, whereas localtime shares one buffer among all
  // threads.
  if (localtime_r(&now, &local) == nullptr) return false;
  // The user's own date and time forms, as the time stamp is shown to them,
  // from a locale object used for this text alone: setting the process's
  // locale would change how the host application (and the PostScript
  // numbers printed later) read and write numbers.
  const std::locale locale = UserLocale();
  const std::wstring_view format = kTimeFormats[static_cast<size_t>(index)].format;
  std::wostringstream out;
  out.imbue(locale);
  // A failure while formatting gives an empty text, not a failed load: the function still returns
  // true.
  try {
    // The stream serves twice, as the place the characters go and as the source of the locale that
    // put consults, so it must be imbued before this call.
    std::use_facet<std::time_put<wchar_t>>(locale).put(std::ostreambuf_iterator<wchar_t>(out), out, L' ', &local,
                                                        format.data(), format.data() + format.size());
  } catch (const std::exception&) {
    out.str(std::wstring());
  }
  // At most 64 UTF-16 units fit beside the terminator, counted after the conversion, where one
  // wide character may have become two units.
  const WString text = FromRuntimeWide(out.str().c_str());
  // A text that does not fit the field leaves it empty.
  CopyText(m_record.text, text.size() < std::size(m_record.text) ? text : WString());
  return true;
}

// The type is read first because it decides where the text comes from. For a type other than the
// time stamp, m_record.timeFormat is not touched and keeps its earlier value.
bool CWatermarkInfo::Load() {
  std::string option;
  if (FAILED(m_manager.GetOptionString("wmType", option))) return false;
  const int type = IndexOf(kTypes, option);
  if (type < 0) return false;
  m_record.type = type;
  if (type == 2) {
    if (FAILED(m_manager.GetOptionString("wmTimeFormat", option))) return false;
    const int format = TimeFormatIndex(option);
    if (format < 0) return false;
    m_record.timeFormat = format;
    if (!FormatTimeStamp()) return false;
  } else {
    WString text;
    if (FAILED(Otpf::GetOptionWide(m_manager, "wmText", text))) return false;
    CopyText(m_record.text, text);
  }
  WString bitmap;
  if (FAILED(Otpf::GetOptionWide(m_manager, "wmBitmap", bitmap))) return false;
  CopyText(m_record.bitmapFile, bitmap);

  std::array<BYTE, sizeof(LOGFONTW)> font{};
  DWORD size = static_cast<DWORD>(font.size());
  // On entry size is the room in the buffer, afterwards the length of the value; a length beyond
  // the buffer is refused even when the call reports success.
  if (FAILED(m_manager.GetBinaryValue("wmLogfont", font.data(), &size)) || size > font.size()) return false;
  // A shorter value fills the font from its start; the rest is zero.
  std::memcpy(&m_record.font, font.data(), font.size());

  LONG number = 0;
  if (FAILED(Otpf::GetOptionInt(m_manager, "wmColor", number))) return false;
  m_record.color = static_cast<COLORREF>(number);
  // These three fields hold 16 bits, so only the low half of the number is kept: 70000 becomes
  // 70000 - 65536 = 4464, and -45 stays -45.
  for (const auto& [feature, field] : {std::pair{"wmAngle", &m_record.angle}, std::pair{"wmScale", &m_record.scale},
                                       std::pair{"wmDensity", &m_record.density}}) {
    if (FAILED(Otpf::GetOptionInt(m_manager, feature, number))) return false;
    *field = static_cast<INT16>(static_cast<UINT16>(static_cast<ULONG>(number) & 0xFFFF));
  }
  if (FAILED(m_manager.GetOptionString("wmPosition", option))) return false;
  const int position = IndexOf(kPositions, option);
  if (position < 0) return false;
  m_record.position = position;
  if (FAILED(Otpf::GetOptionInt(m_manager, "wmHorizontal", number))) return false;
  m_record.horizontal = number;
  if (FAILED(Otpf::GetOptionInt(m_manager, "wmVertical", number))) return false;
  m_record.vertical = number;
  if (FAILED(m_manager.GetOptionString("wmBorder", option))) return false;
  const int border = IndexOf(kBorders, option);
  if (border < 0) return false;
  m_record.border = border;
  if (FAILED(m_manager.GetOptionString("wmRepeatOnWholePage", option))) return false;
  // Two spellings are accepted for each state, but Save writes only "On" and "Off", so a loaded
  // "True" comes back as "On".
  if (option == "Off" || option == "False") {
    m_record.repeatOnWholePage = false;
  } else if (option == "On" || option == "True") {
    m_record.repeatOnWholePage = true;
  } else {
    return false;
  }
  return true;
}

bool CWatermarkInfo::GetWatermark(WatermarkRecord& out) {
  if (!Load()) return false;
  out = m_record;
  return true;
}

bool CWatermarkInfo::Save() {
  bool any = false;
  // The write has already run when its result arrives here as the argument, so an earlier success
  // never skips a later write.
  const auto note = [&any](HRESULT hr) { any = any || SUCCEEDED(hr); };
  // An index outside its table is passed over, which leaves the feature with the option it had.
  if (m_record.type >= 0 && m_record.type < static_cast<INT32>(kTypes.size())) {
    note(Otpf::SetOptionString(m_manager, "wmType", kTypes[static_cast<size_t>(m_record.type)]));
  }
  // For a time stamp this is the text formatted at the last load, not a fresh one.
  note(Otpf::SetOptionWide(m_manager, "wmText", FieldText(m_record.text)));
  // A format outside the table has no name to write.
  if (m_record.timeFormat >= 0 && m_record.timeFormat < static_cast<INT32>(kTimeFormats.size())) {
    note(Otpf::SetOptionString(m_manager, "wmTimeFormat", kTimeFormats[static_cast<size_t>(m_record.timeFormat)].name));
  }
  note(Otpf::SetOptionWide(m_manager, "wmBitmap", FieldText(m_record.bitmapFile)));
  note(m_manager.SetBinaryValue("wmLogfont", reinterpret_cast<const BYTE*>(&m_record.font), sizeof(LOGFONTW)));
  note(Otpf::SetOptionInt(m_manager, "wmColor", static_cast<LONG>(m_record.color)));
  note(Otpf::SetOptionInt(m_manager, "wmAngle", m_record.angle));
  note(Otpf::SetOptionInt(m_manager, "wmScale", m_record.scale));
  note(Otpf::SetOptionInt(m_manager, "wmDensity", m_record.density));
  if (m_record.position >= 0 && m_record.position < static_cast<INT32>(kPositions.size())) {
    note(Otpf::SetOptionString(m_manager, "wmPosition", kPositions[static_cast<size_t>(m_record.position)]));
  }
  note(Otpf::SetOptionInt(m_manager, "wmHorizontal", m_record.horizontal));
  note(Otpf::SetOptionInt(m_manager, "wmVertical", m_record.vertical));
  if (m_record.border >= 0 && m_record.border < static_cast<INT32>(kBorders.size())) {
    note(Otpf::SetOptionString(m_manager, "wmBorder", kBorders[static_cast<size_t>(m_record.border)]));
  }
  note(Otpf::SetOptionString(m_manager, "wmRepeatOnWholePage", m_record.repeatOnWholePage ? "On" : "Off"));
  return any;
}

namespace detail {

// The object travels as a void pointer, so each name must stand for one type, to which the caller
// casts back.
std::shared_ptr<void> KeptWithDescription(IDataMgr& dataMgr, const std::string& name,
                                          const std::function<std::shared_ptr<void>()>& make) {
  IDeviceModelMgr* manager = dataMgr.GetDeviceModelMgr();
  CDeviceDescription_PlugIn* description = manager != nullptr ? manager->GetDescriptionAccess() : nullptr;
  if (description == nullptr) return make();
  // One lock for the look and the making, so that two escape threads on one
  // description share one object.
  static std::mutex making;
  // The lock is held while make runs and is not recursive: a make that came back here for a model
  // with a description would lock itself out.
  const std::lock_guard<std::mutex> lock(making);
  CAttributeCache_Singleton& cache = CAttributeCache_Singleton::GetInstance();
  if (std::shared_ptr<const void> kept = cache.LookupKept(description, name))
    return std::const_pointer_cast<void>(kept);
  std::shared_ptr<void> made = make();
  // Stored before the lock is released, so the next thread finds it. If make throws, nothing is
  // stored and the next caller tries again.
  cache.StoreKept(description, name, made);
  return made;
}

}  // namespace detail

}  // namespace Otpf
