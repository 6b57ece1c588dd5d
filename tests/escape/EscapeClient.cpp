// An outside program that reads and changes a printer's settings through
// escape 4608 on a printing device context, as such programs do: it knows
// the Win32 calls and the request block, nothing of the driver's own code.
//
//   ot_escape_client PRINTER first    changes settings and saves them
//   ot_escape_client PRINTER second   sees what the first run saved, removes
//                                     one watermark and saves
//   ot_escape_client PRINTER third    sees the removal
//   ot_escape_client PRINTER core [ps]        sets 2-sided printing and the
//                                             paper size, which the core
//                                             driver keeps, and saves
//   ot_escape_client PRINTER core-saved [ps]  sees them saved
// ("ps": the printer is on the PostScript core, whose mutex the program makes;
// "plugin": the printer is installed from the shipped package, whose device
// query would ask a device: the query checks are left out)
//
// Each check that fails prints a line "FAIL: ..."; the exit status is the
// number of failures (at most 100), 0 when all held, 101 when the program
// could not start its work.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <synchapi.h>
#include <windows.h>
#include "pal/gdi32/printerdc.h"
#include "tests/escape/RequestBytes.h"

namespace {

constexpr int kEscape = 4608;
constexpr WCHAR kMutexName[] = W("Local\\Mutex for UniDrv DDM IF");
constexpr WCHAR kPsMutexName[] = W("Local\\Mutex for DDM IF");
// Written into a request's result field before it is sent: a request that
// the driver does not recognise leaves it so.
constexpr LONG kUntouched = 0x5A5A5A5A;

// Result codes of the request block.
constexpr LONG kDone = 1;
constexpr LONG kUnknownParameter = -4;
constexpr LONG kBufferTooSmall = -5;
constexpr LONG kSizeDiffers = -8;
constexpr LONG kFailure = -10;
constexpr LONG kUnknownListType = -12;
constexpr LONG kNoSuchPaper = -21;
constexpr LONG kNoSuchWatermark = -22;

// Save flag: through a handle of the printer opened for administration, so
// that the printer's data (the font substitution table) can be written.
constexpr DWORD kSaveAsAdministrator = 1;

// Item numbers the program uses: the orientation (1 portrait, 2 landscape)
// and 2-sided printing (1 one-sided, 4 long edge, 2 short edge), which the
// core driver beneath the driver keeps.
constexpr WORD kItemOrientation = 7;
constexpr WORD kItemDuplex = 0x127;
constexpr LONG kDuplexLongEdge = 4;
constexpr WORD kItemPaperSize = 8;  // the paper's number (DMPAPER_A5 11)
constexpr LONG kPaperA5 = 11;

int g_failures = 0;
// The printer's device query is the shipped module's, which would ask a
// device.
bool g_shippedModule = false;

void Check(bool held, const std::string& what) {
  if (held) return;
  ++g_failures;
  std::printf("FAIL: %s\n", what.c_str());
}

using ottest::Get16;
using ottest::Get32;
using ottest::Put16;
using ottest::Put32;

std::vector<BYTE> Bytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }

// Zero-terminated texts up to an empty one.
std::vector<std::string> Texts(const std::vector<BYTE>& bytes) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < bytes.size() && bytes[at] != 0) {
    const size_t end = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), 0) - bytes.begin();
    out.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(end));
    at = end + 1;
  }
  return out;
}

bool Contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

struct Answer {
  bool recognised = false;
  LONG result = kUntouched;
  DWORD size = 0;           // the size field after the request
  std::vector<BYTE> data;   // the data area after the request
};

// One printing device context with its escape requests.
class Context {
 public:
  explicit Context(const WString& printer) {
    m_dc = CreateDCW(W("WINSPOOL"), printer.c_str(), nullptr, nullptr);
  }
  ~Context() { End(); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  HDC Get() const { return m_dc; }
  void End() {
    if (m_dc != nullptr) DeleteDC(m_dc);
    m_dc = nullptr;
  }

  // Sends a request: `data` travels in the block, whose size field says
  // `sizeField` (the data's size unless given).
  Answer Send(WORD category, WORD function, DWORD parameter, const std::vector<BYTE>& data = {},
              long long sizeField = -1) const {
    std::vector<BYTE> block(16 + data.size(), 0);
    Put32(block, 0, static_cast<DWORD>(kUntouched));
    Put16(block, 4, category);
    Put16(block, 6, function);
    Put32(block, 8, parameter);
    Put32(block, 12, static_cast<DWORD>(sizeField < 0 ? data.size() : static_cast<size_t>(sizeField)));
    std::copy(data.begin(), data.end(), block.begin() + 16);
    ExtEscape(m_dc, kEscape, static_cast<int>(block.size()), reinterpret_cast<LPCSTR>(block.data()), 0, nullptr);
    Answer answer;
    answer.result = static_cast<LONG>(Get32(block, 0));
    answer.recognised = answer.result != kUntouched;
    answer.size = Get32(block, 12);
    answer.data.assign(block.begin() + 16, block.end());
    return answer;
  }

  // A size query (category 1): the size, or -1 when it failed.
  long long Size(WORD function, DWORD parameter = 0) const {
    const Answer answer = Send(1, function, parameter);
    return answer.result == kDone ? static_cast<long long>(answer.size) : -1;
  }

  // A read (category 2) into a buffer of the size the size query gave.
  Answer Read(WORD function, DWORD parameter = 0) const {
    const long long size = Size(function, parameter);
    return Send(2, function, parameter, std::vector<BYTE>(size > 0 ? static_cast<size_t>(size) : 0, 0));
  }

 private:
  HDC m_dc = nullptr;
};

std::string Code(LONG result) { return std::to_string(result); }

// Bytes as the program shows them in a failure: printable ones as they are.
std::string Shown(const std::vector<BYTE>& bytes) {
  std::string out;
  for (BYTE b : bytes) {
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", b);
      out += hex;
    }
  }
  return out;
}

// The item block with its entries by item number.
struct ItemBlock {
  std::vector<BYTE> bytes;
  WORD count() const { return Get16(bytes, 0); }
  DWORD dataSize() const { return Get32(bytes, 4); }
  // The number value of an item; false when the block has no such number item.
  bool Number(WORD item, LONG& value) const {
    for (WORD i = 0; i < count(); ++i) {
      const size_t entry = 8 + 12u * i;
      if (Get16(bytes, entry) != item || Get16(bytes, entry + 2) != 1) continue;
      const size_t at = 8 + 12u * count() + Get32(bytes, entry + 8);
      if (at + 4 > bytes.size()) return false;
      value = static_cast<LONG>(Get32(bytes, at));
      return true;
    }
    return false;
  }
};

ItemBlock ReadItems(const Context& dc) {
  ItemBlock block;
  const Answer answer = dc.Read(1);
  Check(answer.result == kDone, "reading all items answers 1, not " + Code(answer.result));
  block.bytes = answer.data;
  return block;
}

// A block that sets one number item.
std::vector<BYTE> OneNumber(WORD item, LONG value) {
  std::vector<BYTE> block(8 + 12 + 4, 0);
  Put16(block, 0, 1);
  Put32(block, 4, 4);
  Put16(block, 8, item);
  Put16(block, 10, 1);
  Put32(block, 12, 4);
  Put32(block, 16, 0);
  Put32(block, 20, static_cast<DWORD>(value));
  return block;
}

std::vector<BYTE> Margins(WORD left, WORD top, WORD right, WORD bottom) {
  std::vector<BYTE> out(8, 0);
  Put16(out, 0, left);
  Put16(out, 2, top);
  Put16(out, 4, right);
  Put16(out, 6, bottom);
  return out;
}

std::vector<BYTE> Text(const std::string& text) {
  std::vector<BYTE> out = Bytes(text);
  out.push_back(0);
  return out;
}

// Creates and opens the escape interface object of a context (the user's
// settings of the printer).
bool OpenObject(const Context& dc, const std::string& which) {
  const Answer created = dc.Send(0, 1000, 0);
  Check(created.result == kDone, which + ": the create request answers 1, not " + Code(created.result));
  const Answer opened = dc.Send(0, 1001, 0);
  Check(opened.result == kDone, which + ": the open request answers 1, not " + Code(opened.result));
  return created.result == kDone && opened.result == kDone;
}

// The document-property files the escape interface object makes.
int TemporaryFiles() {
  WCHAR folder[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH) return -1;
  const WString pattern = WString(folder) + W("ddm*.tmp");
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int count = 0;
  do {
    ++count;
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return count;
}

const std::vector<BYTE> kSecurityMarking = Bytes("security marking copy, opaque to the program: \x01\x02\x03");
const char kFonts[] = "Arial\0OT Sans\0Times New Roman\0OT Serif\0";  // pairs, then the closing empty name
constexpr char kUserMark[] = "Client Mark";
constexpr char kGoneMark[] = "Client Gone";

// Requests that the object must not recognise, and those it must answer
// before it is open.
void CheckProtocol(const Context& dc) {
  const Answer early = dc.Send(0, 1001, 0);
  Check(!early.recognised, "an open request before the object exists is not recognised");
  Check(dc.Send(0, 1000, 0).result == kDone, "the create request answers 1");
  Check(!dc.Send(0, 1000, 0).recognised, "a second create request is not recognised");
  Check(dc.Send(1, 2, 0).result == kFailure, "a devmode size before the open answers -10");
  Check(dc.Send(2, 1, 0).result == kFailure, "reading items before the open answers -10");
  Check(!dc.Send(9, 9, 0).recognised, "a request outside the table is not recognised");
  Check(!dc.Send(1, 7, 0).recognised, "size query 7 is not in the table");
  // One byte short of its head: not even looked at.
  std::vector<BYTE> shortBlock(15, 0);
  Put32(shortBlock, 0, static_cast<DWORD>(kUntouched));
  Put16(shortBlock, 4, 1);
  Put16(shortBlock, 6, 2);
  ExtEscape(dc.Get(), kEscape, 15, reinterpret_cast<LPCSTR>(shortBlock.data()), 0, nullptr);
  Check(static_cast<LONG>(Get32(shortBlock, 0)) == kUntouched, "a block shorter than its head is not recognised");
  // A size field larger than the block itself fails.
  Check(dc.Send(3, 4, 0, Bytes("abcd"), 4096).result == kFailure, "a size beyond the block answers -10");
  Check(dc.Send(0, 1001, 0).result == kDone, "the open request answers 1");
  Check(dc.Send(0, 1001, 0).result == kFailure, "a second open answers -10");
}

void CheckItems(const Context& dc) {
  const long long size = dc.Size(1);
  Check(size >= 8, "the item block's size is at least its head");
  const ItemBlock first = ReadItems(dc);
  Check(first.bytes.size() == 8 + 12u * first.count() + first.dataSize(), "the item block's sizes add up");
  Check(first.count() > 0, "the item block holds items");
  const Answer wrongSize = dc.Send(2, 1, 0, std::vector<BYTE>(first.bytes.size() + 1, 0));
  Check(wrongSize.result == kFailure, "reading items into a buffer one byte larger answers -10");
  // Written back unchanged and read again: the same block.
  Check(dc.Send(3, 1, 0, first.bytes).result == kDone, "writing all items back answers 1");
  const ItemBlock again = ReadItems(dc);
  Check(again.bytes == first.bytes, "items written back unchanged read back the same");
  // An empty block changes nothing; a block whose sizes do not add up fails.
  Check(dc.Send(3, 1, 0, std::vector<BYTE>(8, 0)).result == kDone, "an empty item block answers 1");
  std::vector<BYTE> lying = OneNumber(kItemOrientation, 2);
  Put32(lying, 4, 400);
  Check(dc.Send(3, 1, 0, lying).result == kFailure, "an item block whose data size lies answers -10");
  LONG orientation = 0;
  Check(ReadItems(dc).Number(kItemOrientation, orientation) && orientation == 1,
        "the orientation item reads portrait (1) after refused blocks");

  // Item-number lists.
  const long long type2 = dc.Size(14, 2);
  Check(type2 >= 0 && type2 % 2 == 0 && type2 <= 18, "the size of item-number list 2 is two bytes per number");
  const Answer list2 = dc.Read(14, 2);
  Check(list2.result == kDone, "item-number list 2 answers 1");
  for (size_t at = 0; at + 1 < list2.data.size(); at += 2) {
    const WORD number = Get16(list2.data, at);
    Check(number == 297 || (number >= 299 && number <= 304) || number == 455 || number == 456,
          "item-number list 2 lists only its numbers, not " + std::to_string(number));
  }
  const Answer list4 = dc.Read(14, 4);
  Check(list4.result == kDone && list4.data.size() == 8 && Get16(list4.data, 0) == 545 &&
            Get16(list4.data, 6) == 548,
        "item-number list 4 is 545 to 548");
  Check(dc.Send(1, 14, 3).result == kFailure, "the size of an unknown item-number list answers -10");
  Check(dc.Send(2, 14, 3, std::vector<BYTE>(8, 0)).result == kUnknownListType,
        "an unknown item-number list answers -12");
}

void CheckDevmode(const Context& dc) {
  const long long size = dc.Size(2);
  Check(size >= 220, "the devmode copy has at least a public part");
  if (size < 220) return;
  const Answer devmode = dc.Send(2, 2, 0, std::vector<BYTE>(static_cast<size_t>(size), 0));
  Check(devmode.result == kDone, "reading the devmode answers 1, not " + Code(devmode.result));
  const WORD dmSize = Get16(devmode.data, 68);
  const WORD dmDriverExtra = Get16(devmode.data, 70);
  Check(dmSize + dmDriverExtra == size, "the devmode's sizes make the devmode size");
  Check(dc.Send(2, 2, 0, std::vector<BYTE>(static_cast<size_t>(size) - 1, 0)).result == kBufferTooSmall,
        "reading the devmode into a smaller buffer answers -5");
  Check(dc.Send(3, 2, 0, devmode.data).result == kDone, "setting the devmode back answers 1");
  std::vector<BYTE> longer = devmode.data;
  longer.push_back(0);
  Check(dc.Send(3, 2, 0, longer).result == kSizeDiffers, "a devmode one byte longer answers -8");
  Check(dc.Send(2, 2, 0, std::vector<BYTE>(static_cast<size_t>(size), 0)).data == devmode.data,
        "the devmode is as it was after the refused set");
}

void CheckMargins(const Context& dc) {
  // The papers with margin entries, then "0" for all other sizes.
  const Answer before = dc.Read(9);
  const std::vector<std::string> used = Texts(before.data);
  Check(before.result == kDone && !used.empty() && used.back() == "0" && !Contains(used, "9"),
        "the margin papers end with \"0\" and hold no A4 (9) yet, not " + Shown(before.data));
  Check(dc.Send(2, 11, 0, std::vector<BYTE>(7, 0)).result == kBufferTooSmall,
        "reading margins into 7 bytes answers -5");
  Check(dc.Send(3, 11, 0, Margins(10, 20, 30, 40)).result == kDone, "setting the current margins answers 1");
  Check(dc.Send(3, 10, 2, Text("9")).result == kDone, "storing margins for A4 (9) answers 1");
  Check(dc.Send(3, 10, 2, Text("12345")).result == kNoSuchPaper, "storing margins for no paper size answers -21");
  const Answer papers = dc.Read(9);
  const std::vector<std::string> listed = Texts(papers.data);
  Check(listed.size() == used.size() + 1 && Contains(listed, "9") && listed.back() == "0",
        "the margin papers list A4 (9) besides the others, not " + Shown(papers.data));
  Check(dc.Send(3, 11, 0, Margins(0, 0, 0, 0)).result == kDone, "clearing the current margins answers 1");
  Check(dc.Send(3, 10, 1, Text("9")).result == kDone, "loading A4's margins answers 1");
  Check(dc.Send(2, 11, 0, std::vector<BYTE>(8, 0)).data == Margins(10, 20, 30, 40),
        "A4's margins load as stored in portrait");
  // In landscape the stored margins turn: the bottom one comes first.
  Check(dc.Send(3, 1, 0, OneNumber(kItemOrientation, 2)).result == kDone, "turning to landscape answers 1");
  Check(dc.Send(3, 10, 1, Text("9")).result == kDone, "loading A4's margins in landscape answers 1");
  Check(dc.Send(2, 11, 0, std::vector<BYTE>(8, 0)).data == Margins(40, 10, 20, 30),
        "A4's margins load turned in landscape");
  Check(dc.Send(3, 10, 4, Text("9")).result == kDone, "removing A4's margins answers 1");
  Check(dc.Send(3, 10, 4, Text("9")).result == kFailure, "removing them again answers -10");
  Check(dc.Send(3, 10, 1, Text("9")).result == kFailure, "loading removed margins answers -10");
  Check(dc.Send(3, 10, 0, Text("9")).result == kFailure, "a margin request without an action answers -10");
  Check(dc.Read(9).data == before.data, "after the removal the margin papers are as before");
}

std::vector<std::string> WatermarkNames(const Context& dc) {
  const Answer names = dc.Read(5);
  Check(names.result == kDone, "reading the watermark names answers 1");
  return Texts(names.data);
}

// A feature the core driver keeps changes in the object's copy, as every
// other item does: the copy is what the save writes.
void ChangeCoreFeature(const Context& dc) {
  Check(dc.Send(3, 1, 0, OneNumber(kItemDuplex, kDuplexLongEdge)).result == kDone,
        "setting 2-sided printing answers 1");
  Check(dc.Send(3, 1, 0, OneNumber(kItemPaperSize, kPaperA5)).result == kDone, "setting the paper size answers 1");
  LONG duplex = 0;
  Check(ReadItems(dc).Number(kItemDuplex, duplex) && duplex == kDuplexLongEdge,
        "the 2-sided item reads long edge after the write, not " + std::to_string(duplex));
}

void ChangeWatermarks(const Context& dc) {
  const std::vector<std::string> names = WatermarkNames(dc);
  Check(Contains(names, "Draft"), "the predefined watermarks include Draft");
  Check(dc.Send(3, 6, 1, Text("Draft")).result == kDone, "selecting Draft answers 1");
  Check(dc.Send(3, 6, 1, Text("No Such Mark")).result == kNoSuchWatermark, "selecting an unknown mark answers -22");
  Check(dc.Send(3, 6, 2, Text("Draft")).result == kFailure, "adding a predefined name answers -10");
  Check(dc.Send(3, 6, 2, Text(kUserMark)).result == kDone, "adding a user watermark answers 1");
  Check(dc.Send(3, 6, 2, Text(kGoneMark)).result == kDone, "adding a second user watermark answers 1");
  Check(dc.Send(3, 6, 4, Text("No Such Mark")).result == kNoSuchWatermark, "deleting an unknown mark answers -22");
  Check(dc.Send(3, 6, 0, Text(kUserMark)).result == kFailure, "a watermark request without an action answers -10");
  const std::vector<std::string> after = WatermarkNames(dc);
  Check(Contains(after, kUserMark) && Contains(after, kGoneMark), "the added watermarks are listed");
}

void ChangeFontsAndMarking(const Context& dc) {
  const std::vector<BYTE> pairs(kFonts, kFonts + sizeof kFonts);  // with the closing empty name
  Check(dc.Send(3, 3, 0, pairs).result == kDone, "merging font pairs answers 1");
  Check(dc.Send(3, 3, 0, Bytes(std::string("Symbol\0Dingbats\0", 16))).result == kFailure,
        "font pairs without the closing empty name answer -10");
  Check(dc.Send(3, 4, 0, kSecurityMarking).result == kDone, "replacing the security-marking copy answers 1");
  Check(dc.Send(3, 4, 0, {}).result == kFailure, "an empty security-marking copy answers -10");
  Check(dc.Send(2, 4, 0, std::vector<BYTE>(kSecurityMarking.size() - 1, 0)).result == kBufferTooSmall,
        "reading the security-marking copy into a smaller buffer answers -5");
}

void CheckSaved(const Context& dc, bool landscape, bool goneMarkPresent) {
  LONG orientation = 0;
  const ItemBlock items = ReadItems(dc);
  Check(items.Number(kItemOrientation, orientation) && orientation == (landscape ? 2 : 1),
        std::string("the orientation item reads ") + (landscape ? "landscape" : "portrait") + " as saved");
  LONG duplex = 0;
  Check(items.Number(kItemDuplex, duplex) && duplex == kDuplexLongEdge,
        "the 2-sided item reads long edge as saved, not " + std::to_string(duplex));
  const std::vector<std::string> names = WatermarkNames(dc);
  Check(Contains(names, kUserMark), "the saved user watermark is listed");
  Check(Contains(names, kGoneMark) == goneMarkPresent,
        std::string("the second user watermark is ") + (goneMarkPresent ? "listed" : "gone"));
  const Answer fonts = dc.Read(3);
  const std::vector<std::string> texts = Texts(fonts.data);
  auto pairOf = [&](const std::string& name) {
    for (size_t i = 0; i + 1 < texts.size(); i += 2)
      if (texts[i] == name) return texts[i + 1];
    return std::string();
  };
  Check(pairOf("Arial") == "OT Sans" && pairOf("Times New Roman") == "OT Serif",
        "the saved font pairs come back");
  Check(dc.Read(4).data == kSecurityMarking, "the saved security-marking copy comes back");
}

// A second context of the same process: what the stores hold now.
void CheckStoresUnchanged(const WString& printer) {
  Context other(printer);
  Check(other.Get() != nullptr, "a second printer context opens");
  if (!OpenObject(other, "the second context")) return;
  const std::vector<std::string> names = WatermarkNames(other);
  Check(!Contains(names, kUserMark), "an added watermark reaches the user store only at the save");
  LONG orientation = 0;
  Check(ReadItems(other).Number(kItemOrientation, orientation) && orientation == 1,
        "a changed item reaches the printer's settings only at the save");
}

// The device-configuration query: the address at offset 0, the community at
// offset 512. The test printers' device-configuration module contacts
// nothing: it fails with N for the community "failN".
std::vector<BYTE> Query(const std::string& address, const std::string& community) {
  std::vector<BYTE> data(512 + community.size() + 1, 0);
  std::copy(address.begin(), address.end(), data.begin());
  std::copy(community.begin(), community.end(), data.begin() + 512);
  return data;
}

void CheckQueries(const Context& dc) {
  Check(dc.Send(3, 12, 0, Query("127.0.0.1", "public")).result == kDone, "a successful query answers 1");
  for (int failure = 1; failure <= 8; ++failure) {
    const LONG result = dc.Send(3, 12, 0, Query("127.0.0.1", "fail" + std::to_string(failure))).result;
    Check(result == -26 - failure,
          "query failure " + std::to_string(failure) + " answers " + std::to_string(-26 - failure) + ", not " + Code(result));
  }
  Check(dc.Send(3, 12, 0, Query("", "public")).result == -28, "a query without an address answers -28");
  Check(dc.Send(3, 12, 0, Bytes("127.0.0.1")).result == kFailure, "a query without its community answers -10");
}

void CheckSmallRequests(const Context& dc) {
  // The sample printer's model has the support information switched on.
  Check(dc.Send(2, 13, 1).result == kDone, "support information 1 answers 1 on this model");
  Check(dc.Send(2, 13, 5).result == kUnknownParameter, "support information 5 answers -4");
}

int First(const WString& printer) {
  Context dc(printer);
  Check(dc.Get() != nullptr, "the printer context opens");
  if (dc.Get() == nullptr) return 101;
  CheckProtocol(dc);
  CheckItems(dc);
  CheckDevmode(dc);
  CheckMargins(dc);  // leaves the orientation in landscape
  ChangeCoreFeature(dc);
  ChangeWatermarks(dc);
  ChangeFontsAndMarking(dc);
  CheckSmallRequests(dc);
  if (!g_shippedModule) CheckQueries(dc);
  CheckStoresUnchanged(printer);

  // The document-property file lives with the object.
  const int filesBefore = TemporaryFiles();
  const long long size = dc.Size(2);
  const Answer withFile = dc.Send(2, 2, 2, std::vector<BYTE>(size > 0 ? static_cast<size_t>(size) : 0, 0));
  Check(withFile.result == kDone, "reading the devmode with a document-property file answers 1");
  Check(TemporaryFiles() == filesBefore + 1, "the document-property file exists while the object lives");

  Check(dc.Send(0, 1002, kSaveAsAdministrator).result == kDone, "saving answers 1");
  dc.End();
  Check(TemporaryFiles() == filesBefore, "the document-property file is gone after DeleteDC");
  return 0;
}

int Second(const WString& printer) {
  Context dc(printer);
  Check(dc.Get() != nullptr, "the printer context opens");
  if (dc.Get() == nullptr || !OpenObject(dc, "the second run")) return 101;
  CheckSaved(dc, true, true);
  Check(dc.Send(3, 6, 4, Text(kGoneMark)).result == kDone, "deleting a user watermark answers 1");
  Check(dc.Send(3, 6, 4, Text(kGoneMark)).result == kNoSuchWatermark, "deleting it again answers -22");
  {
    Context other(printer);
    if (other.Get() != nullptr && OpenObject(other, "a context beside the second run"))
      Check(Contains(WatermarkNames(other), kGoneMark), "a deleted watermark leaves the user store only at the save");
  }
  Check(dc.Send(0, 1002, kSaveAsAdministrator).result == kDone, "saving answers 1");
  return 0;
}

int Core(const WString& printer) {
  Context dc(printer);
  Check(dc.Get() != nullptr, "the printer context opens");
  if (dc.Get() == nullptr || !OpenObject(dc, "the core run")) return 101;
  ChangeCoreFeature(dc);
  Check(dc.Send(0, 1002, 0).result == kDone, "saving answers 1");
  return 0;
}

int CoreSaved(const WString& printer) {
  Context dc(printer);
  Check(dc.Get() != nullptr, "the printer context opens");
  if (dc.Get() == nullptr || !OpenObject(dc, "the core check")) return 101;
  LONG duplex = 0;
  const ItemBlock items = ReadItems(dc);
  Check(items.Number(kItemDuplex, duplex) && duplex == kDuplexLongEdge,
        "the 2-sided item reads long edge as saved, not " + std::to_string(duplex));
  LONG paper = 0;
  Check(items.Number(kItemPaperSize, paper) && paper == kPaperA5, "the paper item reads A5 as saved, not " +
                                                                     std::to_string(paper));
  return 0;
}

int Third(const WString& printer) {
  Context dc(printer);
  Check(dc.Get() != nullptr, "the printer context opens");
  if (dc.Get() == nullptr || !OpenObject(dc, "the third run")) return 101;
  CheckSaved(dc, true, false);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string variant = argc == 4 ? argv[3] : "";
  if (argc != 3 && !(argc == 4 && (variant == "ps" || variant == "plugin"))) {
    std::fprintf(stderr, "usage: ot_escape_client PRINTER first|second|third|core|core-saved [ps|plugin]\n");
    return 101;
  }
  g_shippedModule = variant == "plugin";
  const int length = MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, nullptr, 0);
  WString printer(length > 0 ? static_cast<size_t>(length) : 0, u'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, printer.data(), length);
  if (!printer.empty()) printer.pop_back();

  const std::string phase = argv[2];
  if (phase == "first") {
    Context without(printer);
    Check(without.Get() != nullptr && !without.Send(0, 1000, 0).recognised,
          "without the mutex the escape is not answered");
  }
  // The driver answers the escape only while this mutex exists.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, variant == "ps" ? kPsMutexName : kMutexName);
  if (mutex == nullptr) {
    std::printf("FAIL: the mutex cannot be made (%u)\n", static_cast<unsigned>(GetLastError()));
    return 101;
  }
  int status = 101;
  if (phase == "first") status = First(printer);
  else if (phase == "second") status = Second(printer);
  else if (phase == "third") status = Third(printer);
  else if (phase == "core") status = Core(printer);
  else if (phase == "core-saved") status = CoreSaved(printer);
  CloseHandle(mutex);
  if (status != 0) return status;
  return g_failures > 100 ? 100 : g_failures;
}
