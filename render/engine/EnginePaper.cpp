// The papers of an engine context: the paper of the job (input record) and
// the paper the device prints on (output record), with their printable
// boxes, and the page geometry that GDI is told.
//
// A type-10 paper record's size sub-records are two pairs in tenths of a
// millimetre. A fixed paper holds its size, then its printable size, the
// unprintable margins splitting the difference evenly (the odd tenth to the
// right and bottom); its printable limits are the printable size. A size
// range (the user-size record) holds its smallest, then its largest size: no
// unprintable margins, those sizes are its limits. A first width of 0xFFFF
// marks the default paper's record.

#include <algorithm>
#include <cstring>

#include "pf/ddm/PropertyIds.h"
#include "render/base/PrinterReaders.h"
#include "render/base/PropertyStore.h"
#include "render/bridge/DeviceModelBridge.h"
#include "render/bridge/PaperUtility.h"
#include "render/bridge/PdevView.h"
#include "render/ddd/DddRecord.h"
#include "render/engine/EngineContext.h"

namespace Otrender {
namespace {

// The number serves twice: as the item id in FindUserSizeRecord and as the record id
// PaperFindRecord looks up among the type-10 records.
constexpr WORD kUserSizeRecord = 262;
constexpr WORD kItemPaperById = 0x8001;
using Otpf::kPropFormName;
using Otpf::kPropFullPage;
using Otpf::kPropNoMargins;
using Otpf::kPropOrientation;
using Otpf::kPropOutputPaper;
using Otpf::kPropPaperLength;
using Otpf::kPropPaperSize;
using Otpf::kPropPaperWidth;
using Otpf::kPropResolutionX;
using Otpf::kPropSpecifiedMargins;
// These bits match the DEVMODE field flags of Windows; a setting whose bit is clear is not taken
// from the job, whatever value it holds.
constexpr DWORD kDmFormName = 0x10000;
constexpr DWORD kDmPaperSize = 0x2;
// The length bit and the width bit together. The test compares against the whole mask, so one of
// them alone does not make a custom size.
constexpr DWORD kDmPaperLengthWidth = 0xC;

// Null without a device object. The callers then skip the keyword lookups and work from sizes,
// forms and the device data alone.
Otpf::IDeviceModelMgr* ManagerOf(EnginePdev* context) {
  return context->pdev != nullptr ? context->pdev->GetDeviceModelMgr() : nullptr;
}

// Takes the pointer by reference and leaves it null, so a second call does nothing and a later
// lookup starts clean. The 10 is the record type, the same one PaperFindRecord asks for.
void FreeRecord(DddRecord*& record) {
  if (record != nullptr) DddFreeRecord(&record, 10);
  record = nullptr;
}

// The user-size record, by its device-data item.
WORD FindUserSizeRecord(EnginePdev* context, DddRecord** record) {
  *record = nullptr;
  // On success the record belongs to the caller, who either frees it with FreeRecord or stores it
  // in a paper.
  DWORD id = kUserSizeRecord;
  WORD type = 0;
  void* found = nullptr;
  const WORD result = DddGetValue(TRUE, context->ddd, context->cdd, kItemPaperById, &id, &type, &found);
  if (result != kDddOk) return result;
  *record = static_cast<DddRecord*>(found);
  return kDddOk;
}

// True for a fixed paper, because PaperGetMargins sets both limits to its printable size. Pairs of
// 2100 x 2970 and 2016 x 2886 give 2016 x 2886 as minimum and maximum; a range from 900 x 1400 to
// 3200 x 4500 answers false.
bool SameLimits(const PaperRecordLimits& limits) {
  return limits.minimum[0] == limits.maximum[0] && limits.minimum[1] == limits.maximum[1];
}

// Compares the whole sheet, not its printable box, with both ends included. A sheet that would fit
// only when turned does not pass.
bool PaperFitsRecord(const PaperRecordLimits& limits, const PaperInfo& paper) {
  const LONG width = PaperUnitsToTenths(paper.width);
  const LONG length = PaperUnitsToTenths(paper.length);
  return width >= limits.minimum[0] && width <= limits.maximum[0] && length >= limits.minimum[1] &&
         length <= limits.maximum[1];
}

// The paper's size as the record's first pair.
bool RecordPaperSize(const DddRecord* record, LONG size[2]) {
  const WORD* first = nullptr;
  const WORD* second = nullptr;
  if (DddGetPaperRecords(record, &first, &second) != kDddOk) return false;
  size[0] = first[0];
  size[1] = first[1];
  return true;
}

// The output takes the record's own paper: its size, margins and box.
int PaperFillFromRecord(EnginePdev* context, PaperInfo* paper, DddRecord* record) {
  LONG size[2] = {};
  PaperRecordLimits limits{};
  // Both reads come before the first write, so a failure leaves the paper as it was and the record
  // still with the caller. On success the paper holds the record and the caller must not free it.
  if (!RecordPaperSize(record, size) || !PaperGetMargins(context, record, &limits)) return 0;
  paper->width = PaperTenthsToUnits(size[0]);
  paper->length = PaperTenthsToUnits(size[1]);
  PaperSetImageableBox(paper, limits);
  paper->record = record;
  return 1;
}

// The default paper: its size and box, the record not kept.
int PaperUseDefaultRecord(EnginePdev* context, PaperInfo* paper) {
  char name[kDmPaperNameChars] = {};
  const WORD id = DmGetDefaultPaperSize(context->pdev, name, sizeof name);
  DddRecord* record = nullptr;
  if (PaperFindRecord(context, id, &record) != kDddOk) return 0;
  const int result = PaperFillFromRecord(context, paper, record);
  // The pointer is cleared before the record is freed, so the paper is not left pointing at freed
  // memory. PaperSetupOutput reads the null as a request for the user-size record.
  paper->record = nullptr;
  FreeRecord(record);
  return result;
}

// The user-size record's margins around a custom size in tenths of a
// millimetre.
int PaperSetCustomMargins(EnginePdev* context, PaperInfo* paper, LONG width, LONG length) {
  DddRecord* record = nullptr;
  if (FindUserSizeRecord(context, &record) != kDddOk) return 0;
  PaperRecordLimits limits{};
  const bool read = PaperGetMargins(context, record, &limits) != 0;
  // The limits are already copied, so the record can go before the result of the read is looked
  // at.
  FreeRecord(record);
  if (!read) return 0;
  char unitText[32] = {};
  LONG unit = 0;
  // Without the keyword, or with text that is not a number, the unit stays 0 and the rounding
  // below is skipped.
  if (DmGetKeyword(context->pdev, "*RMUserPaperUnit:", sizeof unitText, unitText)) unit = std::atol(unitText);
  LONG& left = limits.margins[0];
  LONG& top = limits.margins[1];
  LONG& right = limits.margins[2];
  LONG& bottom = limits.margins[3];
  // A sheet larger than the largest size gets wider margins, so that exactly the maximum stays
  // between them. With a maximum of 3200, no margins and a width of 3301, left becomes (101 + 1) /
  // 2 = 51 and right 50; the odd tenth goes to the left here.
  if (limits.maximum[0] + left + right < width) {
    left = (width - limits.maximum[0] + 1) / 2;
    right = width - limits.maximum[0] - left;
  }
  if (limits.maximum[1] + top + bottom < length) {
    top = (length - limits.maximum[1] + 1) / 2;
    bottom = length - limits.maximum[1] - top;
  }
  // The part of the size beyond a whole number of units is added to the right and bottom margins.
  // With a unit of 10 and no other margins, a width of 2105 gets a right margin of 5 and keeps
  // 2100 printable.
  if (unit > 1) {
    right += width % unit;
    bottom += length % unit;
  }
  paper->width = PaperTenthsToUnits(width);
  paper->length = PaperTenthsToUnits(length);
  PaperSetImageableBox(paper, limits);
  return 1;
}

// A custom size in tenths of a millimetre, or a form of the spooler by name.
int PaperSetCustomSize(EnginePdev* context, PaperInfo* paper, LONG width, LONG length, LPCWSTR formName) {
  // A form found by name wins over the given size. When the list can't be read or no name matches,
  // the width and length decide.
  if (formName != nullptr && formName[0] != 0) {
    FORM_INFO_1W* forms = nullptr;
    DWORD needed = 0;
    DWORD count = 0;
    if (PrnEnumForms(context->printer, &forms, &needed, &count) == kFormOk && forms != nullptr) {
      for (DWORD k = 0; k < count; ++k) {
        // The comparison ignores case.
        if (forms[k].pName == nullptr || lstrcmpiW(forms[k].pName, formName) != 0) continue;
        // Form sizes are in thousandths of a millimetre; adding 50 rounds to the nearest tenth.
        // 139680 gives 1397, where plain division would give 1396.
        const LONG formWidth = (forms[k].Size.cx + 50) / 100;
        const LONG formLength = (forms[k].Size.cy + 50) / 100;
        // The entry lies inside the list's block, so its size has to be taken out before the block
        // is freed.
        GlobalFree(forms);
        return PaperSetCustomMargins(context, paper, formWidth, formLength);
      }
      GlobalFree(forms);
    }
  }
  if (width == 0 || length == 0) return 0;
  return PaperSetCustomMargins(context, paper, width, length);
}

// Copies at most 31 characters into a cleared buffer, so the result always ends in a zero; longer
// names are cut.
void CopyName(char (&to)[32], const char* from) {
  std::memset(to, 0, sizeof to);
  std::memcpy(to, from, strnlen(from, sizeof to - 1));
}

}  // namespace

namespace {

// A property read at the width of `Value`'s type; 0 when it fails.
template <class Value>
Value PropRead(EnginePdev* context, WORD id, WORD type) {
  // A failed read and a stored 0 look the same to the caller. The code in this file therefore
  // treats a zero width, length or paper index as not set.
  Value value = 0;
  DWORD length = sizeof value;
  BYTE out[8] = {};
  if (PropGetValue(id, context, &type, &length, out) != kPropOk) return 0;
  std::memcpy(&value, out, sizeof value);
  return value;
}

}  // namespace

SHORT PropGetShort(EnginePdev* context, WORD id) { return PropRead<SHORT>(context, id, kPropShort); }
WORD PropGetUShort(EnginePdev* context, WORD id) { return PropRead<WORD>(context, id, kPropWord); }
DWORD PropGetDmFields(EnginePdev* context) { return PropRead<DWORD>(context, 6, kPropDword); }

WORD PaperFindRecord(EnginePdev* context, WORD id, DddRecord** record) {
  *record = nullptr;
  // This differs from kDddNotFound on purpose of the callers' logic: PaperSetupOutput goes on to
  // other papers after a missing record but gives up on any other error.
  if (context->ddd == nullptr) return kDddBad;
  return DddFindRecord(TRUE, context->ddd, context->cdd, 10, id, record);
}

int PaperGetMargins(EnginePdev* context, const DddRecord* record, PaperRecordLimits* limits) {
  const WORD* first = nullptr;
  const WORD* second = nullptr;
  // A record that can't be read leaves the caller's limits untouched.
  if (DddGetPaperRecords(record, &first, &second) != kDddOk) return 0;
  *limits = PaperRecordLimits{};
  limits->defaultPaper = first[0] == 0xFFFF;
  // The order of the pairs tells the two kinds of record apart: a second pair no larger in either
  // direction is a printable size. Equal pairs count as a fixed paper without margins.
  if (second[0] <= first[0] && second[1] <= first[1]) {
    const LONG spareWidth = first[0] - second[0];
    const LONG spareLength = first[1] - second[1];
    // The remainder goes to the far side. A width of 2100 with 2015 printable leaves 85, so left
    // is 42 and right 43.
    limits->margins[0] = spareWidth / 2;
    limits->margins[2] = spareWidth - limits->margins[0];
    limits->margins[1] = spareLength / 2;
    limits->margins[3] = spareLength - limits->margins[1];
    limits->minimum[0] = limits->maximum[0] = second[0];
    limits->minimum[1] = limits->maximum[1] = second[1];
  } else {
    limits->minimum[0] = first[0];
    limits->minimum[1] = first[1];
    limits->maximum[0] = second[0];
    limits->maximum[1] = second[1];
  }
  // Only the margins are cleared; the limits keep the record's printable size, so the fit tests
  // don't change with this setting.
  if (PropNumber(context, kPropNoMargins, kPropWord) == 1) std::fill(limits->margins, limits->margins + 4, 0);
  return 1;
}

// Width and length must be set first, because right and bottom are positions measured from the
// left and top edges, not margins.
void PaperSetImageableBox(PaperInfo* paper, const PaperRecordLimits& limits) {
  paper->left = PaperTenthsToUnits(limits.margins[0]);
  paper->top = PaperTenthsToUnits(limits.margins[1]);
  paper->right = paper->width - PaperTenthsToUnits(limits.margins[2]);
  paper->bottom = paper->length - PaperTenthsToUnits(limits.margins[3]);
}

// Tries the sources from the most exact to the least: a device record with a matching form, the
// description's own dimensions, the job's width and length, the form name, the paper index, and
// last the default paper. On success the paper holds a record, except after the default paper,
// where it is null.
int PaperSetupInput(EnginePdev* context, PaperInfo* paper) {
  Otpf::IDeviceModelMgr* manager = ManagerOf(context);
  const WORD paperId = manager != nullptr ? CCWPaperUtility(manager).GetPaperSizeKeyword() : kPaperCodeNone;
  DmGetPaperSizeName(context->pdev, paper->paperSizeName);
  DmGetFormName(context->pdev, paper->paperSizeName, paper->formName);
  const DWORD fields = PropGetDmFields(context);
  if (paper->formName[0] == 0 && (fields & kDmFormName) != 0) {
    // A text property comes back as a pointer inside a 64-bit value, so both 0 and the 32-bit
    // all-ones value must be ruled out before it is used. The copy is cut to 31 characters and a
    // terminator.
    const uint64_t text = PropGet(context, kPropFormName, kPropText, 0);
    if (text != 0xFFFFFFFFu && text != 0) lstrcpynW(paper->formName, reinterpret_cast<LPCWSTR>(text), 32);
  }

  // A paper of the device data that the spooler's forms know.
  DddRecord* record = nullptr;
  if (paperId != kPaperCodeNone && paperId != kPaperCodeCustom && PaperFindRecord(context, paperId, &record) == kDddOk) {
    FormSizes form{};
    PaperRecordLimits limits{};
    if (paper->formName[0] != 0 && FormGetInfo(context->printer, paper->formName, 0, &form) == kFormOk &&
        PaperGetMargins(context, record, &limits) && SameLimits(limits)) {
      LONG width = 0;
      LONG length = 0;
      // The description's dimensions come first and the form's size only stands in for them; the
      // margins come from the device record in both cases.
      if (DmGetPaperDimension(context->pdev, paper->paperSizeName, &width, &length) && width > 0 && length > 0) {
        paper->width = PaperMicronsToUnits(width);
        paper->length = PaperMicronsToUnits(length);
      } else {
        paper->width = PaperTenthsToUnits(form.width);
        paper->length = PaperTenthsToUnits(form.height);
      }
      PaperSetImageableBox(paper, limits);
      paper->record = record;
      return 1;
    }
    // The record was found but not used, so it is released before the same variable serves the
    // lookups below.
    FreeRecord(record);
  }

  bool sized = false;
  LONG width = 0;
  LONG length = 0;
  if (DmGetPaperDimension(context->pdev, paper->paperSizeName, &width, &length) && width > 0 && length > 0) {
    // The description states the paper itself.
    paper->width = PaperMicronsToUnits(width);
    paper->length = PaperMicronsToUnits(length);
    LONG area[4] = {};
    if (DmGetImageableArea(context->pdev, paper->paperSizeName, &area[0], &area[1], &area[2], &area[3]) &&
        area[0] != 0 && area[1] != 0 && area[2] != 0 && area[3] != 0) {
      paper->left = PaperMicronsToUnits(area[0]);
      paper->bottom = PaperMicronsToUnits(area[1]);
      paper->right = PaperMicronsToUnits(area[2]);
      paper->top = PaperMicronsToUnits(area[3]);
    }
    // Names starting with this prefix skip the search for a paper code by dimensions and end with
    // the user-size record below.
    if (std::strncmp(paper->paperSizeName, "OTC", 3) != 0 && manager != nullptr) {
      const WORD code = CCWPaperUtility(manager).GetPaperDimensionKeyword(width, length);
      if (code != kPaperCodeNone && PaperFindRecord(context, code, &record) == kDddOk) {
        paper->record = record;
        return 1;
      }
    }
    sized = true;
  } else if ((fields & kDmPaperLengthWidth) == kDmPaperLengthWidth && PropGetShort(context, kPropPaperWidth) != 0 &&
             PropGetShort(context, kPropPaperLength) != 0) {
    sized = PaperSetCustomSize(context, paper, PropGetShort(context, kPropPaperWidth),
                               PropGetShort(context, kPropPaperLength), nullptr) != 0;
  }
  if (!sized) {
    if ((fields & kDmFormName) != 0) {
      FormSizes form{};
      sized = FormGetInfo(context->printer, paper->formName, 0, &form) == kFormOk &&
              PaperSetCustomSize(context, paper, form.width, form.height, nullptr) != 0;
    }
    // With no paper size set in the job either, there is nothing left to try but the default
    // paper.
    if (!sized && (fields & kDmPaperSize) == 0) return PaperUseDefaultRecord(context, paper);
    if (!sized) {
      FORM_INFO_1W* form = nullptr;
      const auto index = static_cast<DWORD>(PropGetUShort(context, kPropPaperSize));
      if (index != 0 && FormGetByIndex(context->printer, index, &form) == kFormOk && form != nullptr) {
        // The entry's name is looked up first and its size is used when that fails. The name lies
        // inside the entry, which is why the entry is freed only after the call.
        sized = PaperSetCustomSize(context, paper, form->Size.cx / 100, form->Size.cy / 100, form->pName) != 0;
        GlobalFree(form);
      }
    }
    if (!sized) return PaperUseDefaultRecord(context, paper);
  }
  // The custom size's own record.
  if (PaperFindRecord(context, kUserSizeRecord, &record) != kDddOk) return PaperUseDefaultRecord(context, paper);
  paper->record = record;
  paper->fallback = 0;
  return 1;
}

int PaperSetupOutput(EnginePdev* context, const PaperInfo* input, PaperInfo* output) {
  Otpf::IDeviceModelMgr* manager = ManagerOf(context);
  DddRecord* record = nullptr;
  if (PropNumber(context, kPropOutputPaper, kPropWord) != kPaperCodeSameAsPaper && manager != nullptr) {
    WORD id = CCWPaperUtility(manager).GetOutputPaperSizeKeyword();
    // The custom code is no record id, so it is replaced by the id of the user-size record.
    if (id == kPaperCodeCustom) id = kUserSizeRecord;
    LONG width = 0;
    LONG length = 0;
    PaperRecordLimits limits{};
    if (id != kPaperCodeNone && PaperFindRecord(context, id, &record) == kDddOk) {
      if (DmGetOutputPaperSizeName(context->pdev, output->paperSizeName) &&
          DmGetOutputPaperDimension(context->pdev, output->paperSizeName, &width, &length) &&
          PaperGetMargins(context, record, &limits)) {
        output->width = PaperMicronsToUnits(width);
        output->length = PaperMicronsToUnits(length);
        PaperSetImageableBox(output, limits);
        DmGetFormName(context->pdev, output->paperSizeName, output->formName);
        output->record = record;
        return 1;
      }
      // When the name, the dimensions or the margins are missing, the output falls through to the
      // job's own paper.
      FreeRecord(record);
    }
  }

  // The paper of the job, when the device takes it as it is.
  const WORD inputId = input->record != nullptr ? input->record->id : kUserSizeRecord;
  // The record is looked up again rather than shared, so that input and output each hold their
  // own.
  const WORD found = PaperFindRecord(context, inputId, &record);
  PaperRecordLimits limits{};
  if (found == kDddOk && PaperGetMargins(context, record, &limits)) {
    // The marker record has no real size, so the default paper's actual record takes its place.
    if (limits.defaultPaper) {
      FreeRecord(record);
      char name[kDmPaperNameChars] = {};
      const WORD id = DmGetDefaultPaperSize(context->pdev, name, sizeof name);
      PaperRecordLimits defaults{};
      if (PaperFindRecord(context, id, &record) != kDddOk || !PaperGetMargins(context, record, &defaults)) {
        FreeRecord(record);
        return 0;
      }
      // When the job's sheet is larger than the default paper's limits in either direction, the
      // output becomes the default paper itself. Otherwise it keeps the job's size and is only
      // marked as a fallback.
      if (defaults.maximum[0] < PaperUnitsToTenths(input->width) ||
          defaults.maximum[1] < PaperUnitsToTenths(input->length)) {
        const int filled = PaperFillFromRecord(context, output, record);
        if (!filled) FreeRecord(record);
        return filled;
      }
      *output = *input;
      output->record = record;
      output->fallback = 1;
      return 1;
    }
    // A fixed paper was found by its own id and needs no size check; a range must contain the
    // sheet.
    if (SameLimits(limits) || PaperFitsRecord(limits, *input)) {
      *output = *input;
      // The copy above also brought the input's record pointer, which has to be replaced by the
      // output's own.
      output->record = record;
      return 1;
    }
  }
  // Does nothing when the lookup found no record. A missing record is no error here, so the search
  // continues.
  FreeRecord(record);
  if (found != kDddOk && found != kDddNotFound) return 0;

  if (FindUserSizeRecord(context, &record) == kDddOk) {
    if (PaperGetMargins(context, record, &limits) && PaperFitsRecord(limits, *input)) {
      *output = *input;
      output->record = record;
      return 1;
    }
    FreeRecord(record);
  }

  // The default paper.
  char name[kDmPaperNameChars] = {};
  const WORD id = DmGetDefaultPaperSize(context->pdev, name, sizeof name);
  if (PaperFindRecord(context, id, &record) != kDddOk) return 0;
  if (!PaperFillFromRecord(context, output, record)) {
    FreeRecord(record);
    return 0;
  }
  // Filling from the record sets only size, box and record, so the names have to be brought in
  // line with the default paper here.
  CopyName(output->paperSizeName, name);
  DmGetFormName(context->pdev, output->paperSizeName, output->formName);
  output->fallback = 1;
  return 1;
}

int PdevInitPaper(EnginePdev* context) {
  if (!PaperSetupInput(context, &context->inputPaper)) return 0;
  // The output is chosen while the input is still upright, since its fit tests and copies use the
  // unturned size. The turn below changes the input paper only.
  if (!PaperSetupOutput(context, &context->inputPaper, &context->outputPaper)) return 0;
  if (PropGetShort(context, kPropOrientation) == DMORIENT_LANDSCAPE) {
    PaperInfo& paper = context->inputPaper;
    // The copy is needed because each assignment overwrites a value that a later one reads. A
    // sheet of 2100 x 2970 with left 10, top 20, right 2070 and bottom 2930 becomes 2970 x 2100
    // with left 20, top 30, right 2930 and bottom 2090, so the old left margin of 10 is now at the
    // bottom.
    const PaperInfo old = paper;
    paper.width = old.length;
    paper.length = old.width;
    paper.left = old.top;
    paper.top = old.width - old.right;
    paper.right = old.bottom;
    paper.bottom = old.width - old.left;
    paper.rotated = 1;
  }
  return 1;
}

namespace {

// The fewest tenths of a millimetre that make one pixel at `resolution`.
LONG OnePixelInTenths(LONG resolution) {
  // The search ends at 254 tenths, one inch, and a resolution of zero or less answers 1, so the
  // loop always finishes.
  LONG tenths = 1;
  while (resolution > 0 && tenths < 254 && PaperTenthsToPixels(tenths, resolution) < 1) ++tenths;
  return tenths;
}

// Two margins across an extent, cut so that `least` of it stays between
// them: the first keeps what it can, the second takes what is left.
void CutMarginPair(LONG extent, LONG least, LONG& first, LONG& second) {
  // With an extent of 2100 and 1 to keep, the room is 2099. Margins of 1500 and 900 become 1500
  // and 599, which leaves 1 between them.
  const LONG room = std::max<LONG>(extent - least, 0);
  first = std::min(first, room);
  second = std::min(second, room - first);
}

}  // namespace

int PaperComputeGeometry(EnginePdev* context, const PaperMargins* margins, PageGeometryTenths* geometry) {
  // Everything is worked out in a local copy, so a failure leaves the caller's geometry unchanged.
  PageGeometryTenths g;
  const PaperInfo& input = context->inputPaper;
  WCHAR formName[kDmFormNameChars] = {};
  if (DmGetFormName(context->pdev, input.paperSizeName, formName)) {
    // A form of the spooler: its size, and the record's printable limits.
    PaperRecordLimits limits{};
    FormSizes form{};
    if (input.record == nullptr || !PaperGetMargins(context, input.record, &limits) ||
        FormGetInfo(context->printer, formName, 0, &form) != kFormOk)
      return 0;
    const LONG width = form.width;
    const LONG length = form.height;
    // The form's width less the margins, held within the record's limits. For a range from 900 to
    // 3200 without margins, a form of 2159 stays 2159; for a fixed paper both limits are equal and
    // its printable width results.
    const LONG printableWidth =
        std::max(std::min(limits.maximum[0], width - limits.margins[0] - limits.margins[2]), limits.minimum[0]);
    const LONG printableLength =
        std::max(std::min(limits.maximum[1], length - limits.margins[1] - limits.margins[3]), limits.minimum[1]);
    // The form's size is upright whatever the orientation, so it is swapped here. The other branch
    // needs no swap, as PdevInitPaper has already turned the input's size and box.
    if (input.rotated) {
      g.paperWidth = length;
      g.paperLength = width;
      g.printableWidth = printableLength;
      g.printableLength = printableWidth;
      g.offsetX = limits.margins[1];
      // What is left beyond the printable width on the right becomes the top offset: 2100 - 42 -
      // 2015 = 43.
      g.offsetY = width - limits.margins[0] - printableWidth;
    } else {
      g.paperWidth = width;
      g.paperLength = length;
      g.printableWidth = printableWidth;
      g.printableLength = printableLength;
      g.offsetX = limits.margins[0];
      g.offsetY = limits.margins[1];
    }
  } else {
    g.paperWidth = PaperUnitsToTenths(input.width);
    g.paperLength = PaperUnitsToTenths(input.length);
    g.printableWidth = PaperUnitsToTenths(input.right - input.left);
    g.printableLength = PaperUnitsToTenths(input.bottom - input.top);
    // The printable area is centred, so uneven margins in the box are evened out here.
    g.offsetX = (g.paperWidth - g.printableWidth) / 2;
    g.offsetY = (g.paperLength - g.printableLength) / 2;
  }
  // This must come before the specified margins, which then replace the full-page values.
  if (PropNumber(context, kPropNoMargins, kPropWord) == 1 || PropNumber(context, kPropFullPage, kPropNumber) != 0) {
    g.printableWidth = g.paperWidth;
    g.printableLength = g.paperLength;
    g.offsetX = g.offsetY = 0;
  }
  if (PropNumber(context, kPropSpecifiedMargins, kPropWord) == 1 && margins != nullptr) {
    // The settings allow margins of up to 9999 tenths, whatever the paper:
    // each pair is cut to leave at least one device pixel printable.
    const LONG pixel = OnePixelInTenths(PropGetShort(context, kPropResolutionX));
    // Copies are cut, so the caller's margins keep their values.
    LONG left = margins->left, right = margins->right, top = margins->top, bottom = margins->bottom;
    if (PropGetShort(context, kPropOrientation) == DMORIENT_PORTRAIT) {
      CutMarginPair(g.paperWidth, pixel, left, right);
      CutMarginPair(g.paperLength, pixel, top, bottom);
      g.offsetX = left;
      g.offsetY = top;
      g.printableWidth = g.paperWidth - left - right;
      g.printableLength = g.paperLength - top - bottom;
    } else {
      // In any orientation other than portrait, bottom and top share the width while left and
      // right share the length. Bottom and left come first because they become the offsets, so
      // they are the last to lose room.
      CutMarginPair(g.paperWidth, pixel, bottom, top);
      CutMarginPair(g.paperLength, pixel, left, right);
      g.offsetX = bottom;
      g.offsetY = left;
      g.printableWidth = g.paperWidth - top - bottom;
      g.printableLength = g.paperLength - left - right;
    }
  }
  *geometry = g;
  return 1;
}

}  // namespace Otrender
