// A fake fax module. Its answers are scripted through otfax_TestSet; what it
// was called with, and how often it freed a record, is read back through
// otfax_TestCalls. It fills the 72-byte address record with strings of its
// own heap, as the real module does, so that a record left unfreed shows.
// A process that cannot call otfax_TestSet (a front end run by a test) is
// scripted by files instead: the file "OTFAXFAKE_SCRIPT" names gives, on its
// first line, the number both start calls answer (1 confirmed, 0 cancelled)
// and in the rest the answer text as it stands; each start call and each
// phone book is appended as a line to the file "OTFAXFAKE_RECORD" names.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

namespace {

using Char16 = char16_t;

struct FaxRecord {
  uint32_t value;
  uint8_t flags[3];
  uint8_t unused;
  Char16* strings[8];
};
static_assert(sizeof(FaxRecord) == 72);

struct FakeState {
  std::mutex lock;
  int helpResult = 1;
  int startResult = 1;
  // 0 leaves the record alone; 1 fills it (see FillRecord); 2 fills it with
  // a null list; 3 fills it with an empty list; 4 fills only the list.
  int recordFill = 1;
  // The answer text is written without a terminator over the whole buffer.
  int floodBuffer = 0;
  std::string answer = "FAX:0123";
  std::string calls;
  int liveRecords = 0;
};

FakeState& State() {
  static FakeState state;
  return state;
}

std::string Narrow(const Char16* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

Char16* Copy(const std::u16string& text) {
  auto* copy = static_cast<Char16*>(std::malloc((text.size() + 1) * sizeof(Char16)));
  std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(Char16));
  return copy;
}

Char16* CopyList(const std::u16string* items, size_t count) {
  std::u16string block;
  for (size_t i = 0; i < count; ++i) block += items[i] + u'\0';
  block += u'\0';
  auto* copy = static_cast<Char16*>(std::malloc(block.size() * sizeof(Char16)));
  std::memcpy(copy, block.data(), block.size() * sizeof(Char16));
  return copy;
}

// The cover record from the file "OTFAXFAKE_COVER" names, when it names
// one: lines "value N", "paper N", "recipients N" and "shown N" for the
// numbers, "string F TEXT" for the string of field F (0 to 7; field 0's
// names separated by "|"). False without such a file.
bool FillScriptedRecord(FaxRecord* record) {
  const char* path = std::getenv("OTFAXFAKE_COVER");
  if (path == nullptr || *path == 0) return false;
  std::ifstream script(path, std::ios::binary);
  if (!script) return false;
  for (std::string line; std::getline(script, line);) {
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (key == "value") record->value = static_cast<uint32_t>(std::atoi(rest.c_str()));
    if (key == "paper") record->flags[0] = static_cast<uint8_t>(std::atoi(rest.c_str()));
    if (key == "recipients") record->flags[1] = static_cast<uint8_t>(std::atoi(rest.c_str()));
    if (key == "shown") record->flags[2] = static_cast<uint8_t>(std::atoi(rest.c_str()));
    if (key != "string" || rest.empty()) continue;
    const size_t field = static_cast<size_t>(rest[0] - '0');
    const std::string text = rest.size() > 2 ? rest.substr(2) : std::string();
    std::u16string wide(text.begin(), text.end());
    if (field > 7 || record->strings[field] != nullptr) continue;
    if (field == 0) {
      std::u16string items[16];
      size_t count = 0;
      for (size_t at = 0; count < 16 && at <= wide.size();) {
        const size_t bar = std::min(wide.find(u'|', at), wide.size());
        items[count++] = wide.substr(at, bar - at);
        at = bar + 1;
      }
      record->strings[0] = CopyList(items, count);
    } else {
      record->strings[field] = Copy(wide);
    }
  }
  return true;
}

void FillRecord(FakeState& s, FaxRecord* record) {
  if (record == nullptr || s.recordFill == 0) return;
  if (FillScriptedRecord(record)) {
    ++s.liveRecords;
    return;
  }
  record->value = 7;
  record->flags[0] = 1;
  record->flags[1] = 2;
  record->flags[2] = 3;
  const std::u16string list[] = {u"0311112222", u"0333334444"};
  if (s.recordFill == 1 || s.recordFill == 4) record->strings[0] = CopyList(list, 2);
  if (s.recordFill == 3) record->strings[0] = CopyList(nullptr, 0);
  if (s.recordFill != 4) {
    record->strings[1] = Copy(u"Sender");
    record->strings[3] = Copy(u"");
    record->strings[7] = Copy(u"Last");
  }
  ++s.liveRecords;
}

// The script file's answer and text, when a file names them.
void ReadScript(FakeState& s) {
  const char* path = std::getenv("OTFAXFAKE_SCRIPT");
  if (path == nullptr || *path == 0) return;
  std::ifstream script(path, std::ios::binary);
  std::string line;
  if (!script || !std::getline(script, line)) return;
  s.startResult = std::atoi(line.c_str());
  s.answer.assign(std::istreambuf_iterator<char>(script), std::istreambuf_iterator<char>());
  if (s.answer.size() >= 25712) s.answer.resize(25711);  // the caller's buffer holds its zero too
}

void RecordCall(const std::string& line) {
  const char* path = std::getenv("OTFAXFAKE_RECORD");
  if (path == nullptr || *path == 0) return;
  std::ofstream(path, std::ios::app) << line << "\n";
}

void WriteAnswer(FakeState& s, void* buffer) {
  if (buffer == nullptr) return;
  if (s.floodBuffer) {
    std::memset(buffer, 'x', 25712);
    return;
  }
  std::memcpy(buffer, s.answer.c_str(), s.answer.size() + 1);
}

}  // namespace

extern "C" {

// key: "help", "start", "fill", "flood" take the value; "reset" restores
// every answer and forgets the calls.
void otfax_TestSet(const char* key, int value) {
  FakeState& s = State();
  std::lock_guard guard(s.lock);
  const std::string name = key;
  if (name == "help") s.helpResult = value;
  if (name == "start") s.startResult = value;
  if (name == "fill") s.recordFill = value;
  if (name == "flood") s.floodBuffer = value;
  if (name == "reset") {
    s.helpResult = 1;
    s.startResult = 1;
    s.recordFill = 1;
    s.floodBuffer = 0;
    s.calls.clear();
    s.liveRecords = 0;
  }
}

// The calls so far, one line each, then the count of records not freed.
int otfax_TestCalls(char* out, int size) {
  FakeState& s = State();
  std::lock_guard guard(s.lock);
  const std::string text = s.calls + "live " + std::to_string(s.liveRecords) + "\n";
  if (out == nullptr || size <= 0) return static_cast<int>(text.size()) + 1;
  std::strncpy(out, text.c_str(), static_cast<size_t>(size) - 1);
  out[size - 1] = 0;
  return static_cast<int>(text.size()) + 1;
}

int SetHelpFax(const Char16* helpFile) {
  FakeState& s = State();
  std::lock_guard guard(s.lock);
  s.calls += "SetHelpFax " + Narrow(helpFile) + "\n";
  return s.helpResult;
}

int uiPhonebook(void* owner, const Char16* key) {
  FakeState& s = State();
  std::lock_guard guard(s.lock);
  const std::string call = "uiPhonebook " + std::string(owner != nullptr ? "window " : "none ") + Narrow(key);
  s.calls += call + "\n";
  RecordCall(call);
  return 1;
}

int StartDocFax(int zero, void* owner, void* buffer, uint32_t flags) {
  FakeState& s = State();
  std::lock_guard guard(s.lock);
  const std::string call = "StartDocFax " + std::to_string(zero) + " " +
                           std::string(owner != nullptr ? "window" : "none") +
                           " key=" + Narrow(static_cast<const Char16*>(buffer)) + " flags=" + std::to_string(flags);
  s.calls += call + "\n";
  RecordCall(call);
  ReadScript(s);
  if (s.startResult == 1) WriteAnswer(s, buffer);
  return s.startResult;
}

int StartDocFaxEx(int zero, void* owner, void* buffer, uint32_t flags, void* printer, void* record) {
  FakeState& s = State();
  std::lock_guard guard(s.lock);
  const std::string call = "StartDocFaxEx " + std::to_string(zero) + " " +
                           std::string(owner != nullptr ? "window" : "none") +
                           " key=" + Narrow(static_cast<const Char16*>(buffer)) + " flags=" + std::to_string(flags) +
                           " printer=" + std::string(printer != nullptr ? "set" : "null");
  s.calls += call + "\n";
  RecordCall(call);
  ReadScript(s);
  // A record is filled even for a failure when told so: the caller must
  // free what the module put there whatever the answer.
  FillRecord(s, static_cast<FaxRecord*>(record));
  if (s.startResult == 1) WriteAnswer(s, buffer);
  return s.startResult;
}

int FreeAllocatedMemory_Fax(void* record) {
  FakeState& s = State();
  std::lock_guard guard(s.lock);
  s.calls += "FreeAllocatedMemory_Fax\n";
  auto* fax = static_cast<FaxRecord*>(record);
  if (fax == nullptr) return 0;
  bool filled = false;
  for (Char16*& text : fax->strings) {
    if (text != nullptr) filled = true;
    std::free(text);
    text = nullptr;
  }
  if (filled) --s.liveRecords;
  return 1;
}

}  // extern "C"
