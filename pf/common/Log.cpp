/*
 * Writes a debug log through stream objects that share one file and one process-wide state. Making
 * a CLog reads the level once from the configuration file, opens the file in the user's temporary
 * folder unless the level is 0, and attaches the stream to the common buffer. Text gathers there
 * until 4096 bytes, a flush or the end of a log object. A configuration path has to be offered
 * before the first log object, because the level is not read again until ResetProcessState. One
 * lock guards the state and is taken again inside calls that already hold it, so it must be
 * re-entrant.
 */
#include "pf/common/Log.h"

#include <array>
#include <streambuf>

#include "pf/common/CriticalSection2.h"
#include "pf/common/TextHelpers.h"

namespace Otpf {
namespace {

// Also decides the folder: GetDebugLogPath compares the file name with this one.
constexpr WCHAR kPlainLogName[] = W("DEBUG_LOG.txt");
constexpr size_t kFlushAt = 4096;

// The process's log file. The stream objects keep no put area of their own,
// so every character arrives here, under the state's lock.
class LogFileBuffer : public std::streambuf {
 public:
  explicit LogFileBuffer(CCriticalSection2& lock) : m_lock(lock) {}

  bool IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }
  void Attach(HANDLE file) { m_file = file; }
  // Takes no lock itself; the callers hold it. The pending text has to be written before the
  // handle goes.
  void Close() {
    Flush();
    if (IsOpen()) CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    m_pending.clear();
  }
  // The pending text is dropped whether or not the write succeeds, so it cannot pile up. Called
  // under the lock.
  void Flush() {
    if (!IsOpen() || m_pending.empty()) return;
    DWORD written = 0;
    WriteFile(m_file, m_pending.data(), static_cast<DWORD>(m_pending.size()), &written, nullptr);
    m_pending.clear();
  }

 protected:
  // With no put area, each single character comes through here. An end-of-file argument carries no
  // character and counts as success.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  // Text is appended whole and then written in one piece if the limit is reached. When the file is
  // closed the result is 0, which puts the writing stream into a failed state.
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    CCriticalSection2::CScope scope(m_lock);
    if (!IsOpen()) return 0;
    m_pending.append(text, static_cast<size_t>(count));
    if (m_pending.size() >= kFlushAt) Flush();
    return count;
  }
  // Reached through std::endl and flush, so each line ended with std::endl goes to the file at
  // once.
  int sync() override {
    CCriticalSection2::CScope scope(m_lock);
    Flush();
    return 0;
  }

 private:
  CCriticalSection2& m_lock;
  HANDLE m_file = INVALID_HANDLE_VALUE;
  std::string m_pending;
};

struct LogState {
  CCriticalSection2 lock;
  // 0 means no logging: no file is opened.
  DWORD level = 0;
  bool levelRead = false;
  WString configPath;
  // Declared after the lock it refers to, so the lock is built first and destroyed last.
  LogFileBuffer file{lock};
  int users = 0;  // log objects attached to the file
  // For this and the two marks below, 0 means not set.
  LONGLONG frequency = 0;
  LONGLONG inMark = 0;
  LONGLONG outMark = 0;
  WString driveRoot;
  WString lastFolder;
};

// Built at first use, so a log object made during static initialisation finds it ready.
LogState& State() {
  static LogState state;
  return state;
}

// Called under the lock.
void ReadLevel(LogState& state) {
  // Set before the path is checked: without a path the level stays as it is and later log objects
  // do not try again.
  state.levelRead = true;
  if (state.configPath.empty()) return;
  // The present level serves as the default, so a missing entry changes nothing.
  const WString fallback = FormatW(W("%u"), state.level);
  WCHAR text[261] = {};
  DWORD count = GetPrivateProfileStringW(W("Log"), W("Log"), fallback.c_str(), text, 261, state.configPath.c_str());
  if (count >= 1) state.level = ParseNumberString(WideToUtf8(WString(text, count)));
}

// The first "in" since the last reading is kept while each "out" replaces the one before. The time
// measured therefore runs from the first entry to the latest exit.
void MarkTime(LogState& state, bool out) {
  if (state.frequency == 0) {
    LARGE_INTEGER frequency{};
    if (QueryPerformanceFrequency(&frequency)) state.frequency = frequency.QuadPart;
  }
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  if (out)
    state.outMark = now.QuadPart;
  else if (state.inMark == 0)
    state.inMark = now.QuadPart;
}

// The value for a missing file has all bits set, so without the first test a file that does not
// exist would pass for a link.
bool IsLink(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A folder of the log's own: found (or made) as a folder, and no link or
// other reparse point, which could lead the log anywhere.
bool IsOwnFolder(const WString& folder) {
  // The search reports the entry itself and not what a link leads to. It needs the path without a
  // closing backslash.
  WIN32_FIND_DATAW data{};
  const HANDLE search = FindFirstFileW(folder.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !IsLink(data.dwFileAttributes);
}

// Another process may make the folder between the test and the creation, so "already exists" is no
// failure. What is there is checked in either case.
bool OpenLogFolder(const WString& folder) {
  if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES && !CreateDirectoryW(folder.c_str(), nullptr) &&
      GetLastError() != ERROR_ALREADY_EXISTS)
    return false;
  return IsOwnFolder(folder);
}

// Names are padded to 25 columns so the values line up: "dmSize" gets 19 blanks. A longer name is
// not cut.
void ValueLine(std::ostream& log, const char* name, const std::string& value) {
  std::string line(name);
  if (line.size() < 25) line.append(25 - line.size(), ' ');
  line += "=  ";
  line += value;
  log << line << std::endl;
}

// Converting first keeps the stream's own number format, such as the fixed six decimals, out of
// the value.
template <class T>
std::string Number(T value) {
  return std::to_string(value);
}

// A device or form name may fill its array without a terminating zero, so the length is bounded by
// the array.
std::string DevmodeText(const WCHAR* text, size_t size) { return WideToUtf8(WString(text, WcsNLen(text, size))); }


constexpr std::array<const char*, 4> kPrivateFeatures = {"OutputBin", "OutputMethod", "OutputColor",
                                                         "BypassPaperType"};

}  // namespace

// Without a buffer the stream starts in a failed state and ignores what is written. It stays so
// when OpenFile attaches nothing, and callers need not check.
CLog::CLog() : std::ostream(nullptr) {
  setf(std::ios::left, std::ios::adjustfield);
  OpenFile(kPlainLogName);
}

// The time is marked even when no file is open, so GetElapsedSeconds works with logging off.
CLog::CLog(const WString& file, bool out) : std::ostream(nullptr) {
  setf(std::ios::left, std::ios::adjustfield);
  precision(6);
  setf(std::ios::fixed, std::ios::floatfield);
  OpenFile(file);
  *this << (out ? "OUT>>" : "IN <<");
  LogState& state = State();
  CCriticalSection2::CScope scope(state.lock);
  MarkTime(state, out);
}

CLog::~CLog() {
  LogState& state = State();
  CCriticalSection2::CScope scope(state.lock);
  if (m_attached) {
    state.file.Flush();
    // The count can already be 0 for an object that outlived ResetProcessState; it must not go
    // below. The last object closes the file.
    if (state.users > 0 && --state.users == 0) state.file.Close();
  }
  rdbuf(nullptr);
  unsetf(std::ios::left);
}

// The first object to open decides the file. While it is open, later objects write to it whatever
// name they pass.
void CLog::OpenFile(const WString& file) {
  LogState& state = State();
  CCriticalSection2::CScope scope(state.lock);
  if (!state.levelRead) ReadLevel(state);
  if (state.level == 0 || m_attached) return;
  if (!state.file.IsOpen()) {
    // Takes the lock a second time on this thread.
    const WString folder = GetDebugLogPath(file);
    if (folder.empty()) return;
    const WString path = folder + file;
    // A log is never written through a link planted in its place.
    if (IsLink(GetFileAttributesW(path.c_str()))) return;
    // Append access puts each write at the end, also when another process has the file open. The
    // reparse flag keeps the open from following a link that appears after the check above.
    HANDLE handle = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return;
    state.file.Attach(handle);
  }
  ++state.users;
  m_attached = true;
  // Setting the buffer also clears the failed state left by the constructor.
  rdbuf(&state.file);
}

// Does not read the configuration itself, so the result is 0 until a log object has been made.
DWORD CLog::GetLevel() {
  LogState& state = State();
  CCriticalSection2::CScope scope(state.lock);
  return state.level;
}

// The first path that is not empty stays. The result tells the caller whether its path is the one
// in use, so offering the same path again gives true.
bool CLog::OfferConfigPath(const WString& path) {
  LogState& state = State();
  CCriticalSection2::CScope scope(state.lock);
  if (state.configPath.empty()) state.configPath = path;
  return state.configPath == path;
}

// Gives 0 when either mark is missing and clears both, so each reading starts a new measurement.
// The marks are subtracted as integers because a float would lose the low digits of such large
// counts. With 10000000 ticks a second, a difference of 5000000 is 0.5.
float CLog::GetElapsedSeconds() {
  LogState& state = State();
  CCriticalSection2::CScope scope(state.lock);
  float seconds = 0.0f;
  if (state.frequency != 0 && state.inMark != 0 && state.outMark != 0)
    seconds = static_cast<float>(state.outMark - state.inMark) / static_cast<float>(state.frequency);
  state.inMark = 0;
  state.outMark = 0;
  return seconds;
}

WString CLog::GetSystemDriveRoot() {
  LogState& state = State();
  CCriticalSection2::CScope scope(state.lock);
  if (state.driveRoot.empty()) {
    WCHAR windows[MAX_PATH] = {};
    UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    // A length at or above the buffer size means the path did not fit. Nothing is kept then, and
    // the next call tries again.
    if (length == 0 || length >= MAX_PATH) return {};
    WString root(windows, length);
    // "C:\Windows" gives "C:\", with the backslash.
    size_t slash = root.find(u'\\');
    state.driveRoot = slash == WString::npos ? root : root.substr(0, slash + 1);
  }
  return state.driveRoot;
}

WString CLog::GetDebugLogPath(const WString& file) {
  // The caller's own temporary folder, never a folder made at the drive
  // root: there any user could plant the folder (or a link in its place)
  // before the driver first logs.
  WCHAR temp[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  // A result above MAX_PATH is the size needed, not a length, and the buffer holds no path then.
  if (length == 0 || length > MAX_PATH) return {};
  WString folder(temp, length);
  if (folder.back() != u'\\') folder += u'\\';
  // "DEBUG_LOG", and "DEBUG_LOG\WIN2000" for the other logs.
  const WCHAR* const levels[] = {W("DEBUG_LOG"), W("WIN2000")};
  const size_t count = file == kPlainLogName ? 1 : 2;
  for (size_t i = 0; i < count; ++i) {
    // Each level must exist and pass the check before the next is made inside it. The backslash
    // follows only afterwards because the folder search needs the bare name.
    folder += levels[i];
    // Without its folder the log is not written at all (never beside it).
    if (!OpenLogFolder(folder)) return {};
    folder += u'\\';
  }
  LogState& state = State();
  CCriticalSection2::CScope scope(state.lock);
  state.lastFolder = folder;
  return state.lastFolder;
}

// Every member is written whatever dmFields says, so values that are not marked as set appear too.
void CLog::WritePublicDevmode(std::ostream& log, const DEVMODEW* dm) {
  if (!dm) return;
  log << "<PublicDevmode>" << std::endl;
  ValueLine(log, "dmDeviceName", DevmodeText(dm->dmDeviceName, CCHDEVICENAME));
  ValueLine(log, "dmSpecVersion", Number(dm->dmSpecVersion));
  ValueLine(log, "dmDriverVersion", Number(dm->dmDriverVersion));
  ValueLine(log, "dmSize", Number(dm->dmSize));
  ValueLine(log, "dmDriverExtra", Number(dm->dmDriverExtra));
  ValueLine(log, "dmFields", Number(dm->dmFields));
  ValueLine(log, "dmOrientation", Number(dm->dmOrientation));
  ValueLine(log, "dmPaperSize", Number(dm->dmPaperSize));
  ValueLine(log, "dmPaperLength", Number(dm->dmPaperLength));
  ValueLine(log, "dmPaperWidth", Number(dm->dmPaperWidth));
  ValueLine(log, "dmScale", Number(dm->dmScale));
  ValueLine(log, "dmCopies", Number(dm->dmCopies));
  ValueLine(log, "dmDefaultSource", Number(dm->dmDefaultSource));
  ValueLine(log, "dmPrintQuality", Number(dm->dmPrintQuality));
  ValueLine(log, "dmColor", Number(dm->dmColor));
  ValueLine(log, "dmDuplex", Number(dm->dmDuplex));
  ValueLine(log, "dmYResolution", Number(dm->dmYResolution));
  ValueLine(log, "dmTTOption", Number(dm->dmTTOption));
  ValueLine(log, "dmCollate", Number(dm->dmCollate));
  ValueLine(log, "dmFormName", DevmodeText(dm->dmFormName, CCHFORMNAME));
  ValueLine(log, "dmLogPixels", Number(dm->dmLogPixels));
  ValueLine(log, "dmBitsPerPel", Number(dm->dmBitsPerPel));
  ValueLine(log, "dmPelsWidth", Number(dm->dmPelsWidth));
  ValueLine(log, "dmPelsHeight", Number(dm->dmPelsHeight));
  ValueLine(log, "dmDisplayFlags", Number(dm->dmDisplayFlags));
  ValueLine(log, "dmDisplayFrequency", Number(dm->dmDisplayFrequency));
  ValueLine(log, "dmICMMethod", Number(dm->dmICMMethod));
  ValueLine(log, "dmICMIntent", Number(dm->dmICMIntent));
  ValueLine(log, "dmMediaType", Number(dm->dmMediaType));
  ValueLine(log, "dmDitherType", Number(dm->dmDitherType));
  ValueLine(log, "dmReserved1", Number(dm->dmReserved1));
  ValueLine(log, "dmReserved2", Number(dm->dmReserved2));
  ValueLine(log, "dmPanningWidth", Number(dm->dmPanningWidth));
  ValueLine(log, "dmPanningHeight", Number(dm->dmPanningHeight));
}

void CLog::WriteDevmodeFields(std::ostream& log, const DEVMODEW* dm) {
  if (!dm) return;
  log << "<dmFields>" << std::endl;
  // One line per known bit, set or not, so two logs can be compared line by line.
  for (const DevmodeFieldLabel& row : kDevmodeFieldLabels) ValueLine(log, row.label, (dm->dmFields & row.bit) ? "ON" : "OFF");
}

void CLog::WritePrivateDevmode(std::ostream& log, const FeatureQuery& defaultOption,
                               const FeatureQuery& currentOption) {
  log << "<PrivateDevmode>" << std::endl;
  for (const char* feature : kPrivateFeatures) {
    // Left out when the default "PDLKind" is "PS". If that cannot be found out, the feature is
    // written like the others.
    if (std::string(feature) == "BypassPaperType") {
      std::string pdl;
      if (defaultOption && defaultOption("PDLKind", pdl) && pdl == "PS") continue;
    }
    std::string option;
    // A feature that cannot be read gets a line of its own and the rest still follow.
    if (!currentOption || !currentOption(feature, option)) {
      log << "Failed to get the setting of " << feature << std::endl;
      continue;
    }
    ValueLine(log, feature, option);
  }
}

// Log objects still alive keep pointing at the buffer, which stays valid but takes no text while
// it is closed. The configuration path has to be offered again afterwards.
void CLog::ResetProcessState() {
  LogState& state = State();
  CCriticalSection2::CScope scope(state.lock);
  state.file.Close();
  state.users = 0;
  state.level = 0;
  state.levelRead = false;
  state.configPath.clear();
  state.frequency = 0;
  state.inMark = 0;
  state.outMark = 0;
  state.driveRoot.clear();
  state.lastFolder.clear();
}

}  // namespace Otpf
