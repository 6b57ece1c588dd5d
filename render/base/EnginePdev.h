#pragma once
// The engine context of one device context: everything the engine keeps for
// it, allocated in the context's private heap (render/engine makes and frees
// it). The foundation reads its state flags, the colour kind of the device,
// the PDEV object, the property cache and the resource-string module; the
// job's records are the ones page output reads (SeqRecords.h).

#include <winddi.h>
#include <windows.h>

#include <type_traits>

#include "render/bridge/PaperUtility.h"
#include "render/output/sequence/SeqRecords.h"
#include "render/bridge/PdevView.h"

namespace Otrender {

struct DrvFiles;
struct DddStore;
struct DddRecord;
struct OutStream;
struct RzlWriter;

// One row of the property cache: an often-read property kept as a 32-bit
// value while the row is valid.
struct PropCacheRow {
  DWORD valid;
  WORD id;
  WORD type;
  DWORD value;
};
inline constexpr size_t kPropCacheRows = 13;  // the last row has id 0 and ends the list

// State flags.
inline constexpr DWORD kStateDocumentStarted = 0x4;
inline constexpr DWORD kStateStartFailed = 0x8;
inline constexpr DWORD kStatePropCacheValid = 0x1000;
inline constexpr DWORD kStateJobBegun = 0x4000;
inline constexpr DWORD kStatePagePending = 0x8000;
inline constexpr DWORD kStateTakenOver = 0x100000;
inline constexpr DWORD kStateOutputClosed = 0x80000000;

// Colour-device kinds of the description ("*RMColorDevice:").
inline constexpr BYTE kColorDeviceBW = 1;
inline constexpr BYTE kColorDeviceColor = 2;
inline constexpr BYTE kColorDeviceColorOnly = 18;

// A paper as the engine holds it: lengths in 1/18432 inch.
struct PaperInfo {
  WCHAR formName[32];
  char paperSizeName[32];
  LONG left, top, right, bottom;  // the printable box
  LONG width, length;
  DWORD rotated;   // turned for landscape
  DWORD fallback;  // the default paper's record taken in place of the asked one
  DddRecord* record;  // the device-data paper record (type 10), owned
};

// The private-escape state: the gate, the layout requests and page colour
// of the application, the direct image transfer, the job owner's
// information. Plain bytes: the context's heap frees it whole.
inline constexpr size_t kJobOwnerInfoSize = 850;
inline constexpr size_t kEscapeSavedLayoutValues = 7;
struct EscapeState {
  DWORD gateOpen;
  DWORD pdlVersion;  // the private-gate version of the job
  DWORD duplexOption;  // property 4103
  DWORD colorDevice;
  WORD imageSequence;  // the last transfer id handed out
  WORD transferId;  // 0 none
  DWORD transferTotal;
  DWORD transferReceived;
  // N-up count, N-up order, two companions, a fourth value, duplex.
  LONG layoutRequests[6];  // -1 unset
  LONG pageColor;          // -1 unset
  DWORD pageColorControl;
  DWORD layoutApplied;
  LONG savedLayout[kEscapeSavedLayoutValues];
  BYTE jobOwner[kJobOwnerInfoSize];
  // The form-file switch and the call-start-page value the escapes keep.
  // (No setting of the job locks the accounting texts, the job-owner block
  // or the header and footer: an application may always give them.)
  DWORD formFileSwitch;
  DWORD callStartPage;
  // The page and sheet counts the page-information escape keeps.
  DWORD pageInfoPages;
  DWORD pageInfoSheets;
  // The writer's page matrix in force when the stamp took the whole page,
  // put back when the header mode ends it.
  DWORD stampMatrixSaved;
  float stampMatrix[6];
};

// What page output tells the job summary of the page that begins and of the
// job at its end (its page state; page output keeps it).
struct JobSummaryFacts {
  int32_t pagePrintState;  // 0 side left blank, 1 sent as a blank page, 2 printed
  int32_t pageColorFound;  // 1 black only, 2 colour
  int32_t pageColorCount;
  uint16_t pagePaperSource;
  int32_t pageDuplexSide;  // the device's duplex side code, 2 or 3
  uint32_t sheetsPerCopy;
  uint32_t bookletPages;
  uint32_t logicalPages;
  int32_t logicalPagesValid;
};

struct JobInfoList;
class EngineOutput;
struct DeviceFontTable;

// The work buffer handed to page output.
inline constexpr SIZE_T kEngineWorkBufferSize = 6148;

struct EnginePdev {
  DWORD signature = 0;
  DWORD jobId = 0;
  JobSettings* settingsImage = nullptr;  // the settings the job steps hand to page output
  BYTE* workBuffer = nullptr;
  HANDLE heap = nullptr;
  HANDLE printer = nullptr;
  DWORD constant256 = 0;
  DWORD resolution = 0;  // dmPrintQuality times the scale / 100
  WORD copies = 0;
  HANDLE engine = nullptr;
  HPALETTE palette = nullptr;
  DWORD stateFlags = 0;
  PaperInfo inputPaper{};
  PaperInfo outputPaper{};
  DrvFiles* driverFiles = nullptr;
  DddStore* ddd = nullptr;
  DddStore* cdd = nullptr;
  HGLOBAL fontSubTable = nullptr;
  OutStream* stream = nullptr;
  JobSettings settings;
  PageLayout layout;
  PageState pageState;
  PaperMargins margins{};
  DWORD hasMargins = 0;  // the margins were read
  DWORD outputColorOffered = 0;
  DWORD directFax = 0;  // the device-kind flag
  EscapeState escape{};
  RzlWriter* writer = nullptr;
  void* colorSetup = nullptr;
  JobSettings snapshot;  // taken when the job begins
  JobInfoList* jobInfo = nullptr;  // the job summary; outlives a reset
  JobSummaryFacts summaryFacts{};
  PdevView* pdev = nullptr;
  PropCacheRow propCache[kPropCacheRows] = {};
  // Chooses the built-in default images: kColorDeviceBW takes the
  // monochrome ones, every other kind the colour ones.
  BYTE colorDeviceKind = kColorDeviceColor;
  // The string module of this context's printer while the context holds it.
  HMODULE resourceModule = nullptr;
  // Page output's view of this context (render/engine/EngineOutput.h),
  // made and freed with the context.
  EngineOutput* output = nullptr;
  DWORD signatureCopy = 0;
  // The device's resident fonts (render/engine/DeviceFonts.h), in the heap.
  DeviceFontTable* fonts = nullptr;
};
// The private heap goes whole: nothing in the context needs a destructor.
static_assert(std::is_trivially_destructible_v<EnginePdev>);

// A context is valid when both its signature words are kEngineSignature.
inline constexpr DWORD kEngineSignature = 0x525A4C44;  // "DLZR"
bool PdevIsValid(const EnginePdev* context);

// The context of a device object's PDEV object; null without one. The core
// hands the PDEV object back as the device object's pdevOEM.
inline EnginePdev* EngineOfDevice(const DEVOBJ* device) {
  if (device == nullptr || device->pdevOEM == nullptr) return nullptr;
  return static_cast<const PdevView*>(device->pdevOEM)->Engine();
}
inline EnginePdev* EngineOfSurface(const SURFOBJ* surface) {
  return surface != nullptr ? EngineOfDevice(reinterpret_cast<const DEVOBJ*>(surface->dhpdev)) : nullptr;
}

}  // namespace Otrender
