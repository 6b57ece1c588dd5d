// The spooler's forms database: the predefined forms of the machine, which
// live in a table here, and the forms that users and drivers add, which live
// in the machine's database so that every process sees them.

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "pal/winspool/spooler_internal.h"
#include "pal/base/regstore.h"
#include "pal/base/wstring.h"

namespace pal::spl {

namespace {

// One form in memory, from the table or from the database. It owns its name, so a record can
// outlive the statement it was read with.
struct FormRec {
  WString name;
  DWORD flags = FORM_USER;
  SIZEL size{};
  RECTL area{};
};

// A row of the predefined table. The name is a pointer to a literal, which lets the whole table be
// constexpr; FromBuiltin makes the owning record.
struct BuiltinForm {
  const WCHAR* name;
  LONG width;   // micrometres
  LONG length;
};

// The predefined forms, position + 1 being the DMPAPER number.
constexpr BuiltinForm kBuiltinForms[] = {
    {W("Letter"), 215900, 279400},
    {W("Letter Small"), 215900, 279400},
    {W("Tabloid"), 279400, 431800},
    {W("Ledger"), 431800, 279400},
    {W("Legal"), 215900, 355600},
    {W("Statement"), 139700, 215900},
    {W("Executive"), 184150, 266700},
    {W("A3"), 297000, 420000},
    {W("A4"), 210000, 297000},
    {W("A4 Small"), 210000, 297000},
    {W("A5"), 148000, 210000},
    {W("B4 (JIS)"), 257000, 364000},
    {W("B5 (JIS)"), 182000, 257000},
    {W("Folio"), 215900, 330200},
    {W("Quarto"), 215000, 275000},
    {W("10x14"), 254000, 355600},
    {W("11x17"), 279400, 431800},
    {W("Note"), 215900, 279400},
    {W("Envelope #9"), 98425, 225425},
    {W("Envelope #10"), 104775, 241300},
    {W("Envelope #11"), 114300, 263525},
    {W("Envelope #12"), 120650, 279400},
    {W("Envelope #14"), 127000, 292100},
    {W("C size sheet"), 431800, 558800},
    {W("D size sheet"), 558800, 863600},
    {W("E size sheet"), 863600, 1117600},
    {W("Envelope DL"), 110000, 220000},
    {W("Envelope C5"), 162000, 229000},
    {W("Envelope C3"), 324000, 458000},
    {W("Envelope C4"), 229000, 324000},
    {W("Envelope C6"), 114000, 162000},
    {W("Envelope C65"), 114000, 229000},
    {W("Envelope B4"), 250000, 353000},
    {W("Envelope B5"), 176000, 250000},
    {W("Envelope B6"), 176000, 125000},
    {W("Envelope"), 110000, 230000},
    {W("Envelope Monarch"), 98425, 190500},
    {W("6 3/4 Envelope"), 92075, 165100},
    {W("US Std Fanfold"), 377825, 279400},
    {W("German Std Fanfold"), 215900, 304800},
    {W("German Legal Fanfold"), 215900, 330200},
    {W("B4 (ISO)"), 250000, 353000},
    {W("Japanese Postcard"), 100000, 148000},
    {W("9x11"), 228600, 279400},
    {W("10x11"), 254000, 279400},
    {W("15x11"), 381000, 279400},
    {W("Envelope Invite"), 220000, 220000},
    {W("Reserved48"), 1000, 1000},
    {W("Reserved49"), 1000, 1000},
    {W("Letter Extra"), 241300, 304800},
    {W("Legal Extra"), 241300, 381000},
    {W("Tabloid Extra"), 304800, 457200},
    {W("A4 Extra"), 235458, 322326},
    {W("Letter Transverse"), 215900, 279400},
    {W("A4 Transverse"), 210000, 297000},
    {W("Letter Extra Transverse"), 241300, 304800},
    {W("Super A"), 227000, 356000},
    {W("Super B"), 305000, 487000},
    {W("Letter Plus"), 215900, 322326},
    {W("A4 Plus"), 210000, 330000},
    {W("A5 Transverse"), 148000, 210000},
    {W("B5 (JIS) Transverse"), 182000, 257000},
    {W("A3 Extra"), 322000, 445000},
    {W("A5 Extra"), 174000, 235000},
    {W("B5 (ISO) Extra"), 201000, 276000},
    {W("A2"), 420000, 594000},
    {W("A3 Transverse"), 297000, 420000},
    {W("A3 Extra Transverse"), 322000, 445000},
    {W("Japanese Double Postcard"), 200000, 148000},
    {W("A6"), 105000, 148000},
    {W("Japanese Envelope Kaku #2"), 240000, 332000},
    {W("Japanese Envelope Kaku #3"), 216000, 277000},
    {W("Japanese Envelope Chou #3"), 120000, 235000},
    {W("Japanese Envelope Chou #4"), 90000, 205000},
    {W("Letter Rotated"), 279400, 215900},
    {W("A3 Rotated"), 420000, 297000},
    {W("A4 Rotated"), 297000, 210000},
    {W("A5 Rotated"), 210000, 148000},
    {W("B4 (JIS) Rotated"), 364000, 257000},
    {W("B5 (JIS) Rotated"), 257000, 182000},
    {W("Japanese Postcard Rotated"), 148000, 100000},
    {W("Double Japan Postcard Rotated"), 148000, 200000},
    {W("A6 Rotated"), 148000, 105000},
    {W("Japan Envelope Kaku #2 Rotated"), 332000, 240000},
    {W("Japan Envelope Kaku #3 Rotated"), 277000, 216000},
    {W("Japan Envelope Chou #3 Rotated"), 235000, 120000},
    {W("Japan Envelope Chou #4 Rotated"), 205000, 90000},
    {W("B6 (JIS)"), 128000, 182000},
    {W("B6 (JIS) Rotated"), 182000, 128000},
    {W("12x11"), 304800, 279400},
    {W("Japan Envelope You #4"), 105000, 235000},
    {W("Japan Envelope You #4 Rotated"), 235000, 105000},
    {W("PRC 16K"), 146000, 215000},
    {W("PRC 32K"), 97000, 151000},
    {W("PRC 32K(Big)"), 97000, 151000},
    {W("PRC Envelope #1"), 102000, 165000},
    {W("PRC Envelope #2"), 102000, 176000},
    {W("PRC Envelope #3"), 125000, 176000},
    {W("PRC Envelope #4"), 110000, 208000},
    {W("PRC Envelope #5"), 110000, 220000},
    {W("PRC Envelope #6"), 120000, 230000},
    {W("PRC Envelope #7"), 160000, 230000},
    {W("PRC Envelope #8"), 120000, 309000},
    {W("PRC Envelope #9"), 229000, 324000},
    {W("PRC Envelope #10"), 324000, 458000},
    {W("PRC 16K Rotated"), 215000, 146000},
    {W("PRC 32K Rotated"), 151000, 97000},
    {W("PRC 32K(Big) Rotated"), 151000, 97000},
    {W("PRC Envelope #1 Rotated"), 165000, 102000},
    {W("PRC Envelope #2 Rotated"), 176000, 102000},
    {W("PRC Envelope #3 Rotated"), 176000, 125000},
    {W("PRC Envelope #4 Rotated"), 208000, 110000},
    {W("PRC Envelope #5 Rotated"), 220000, 110000},
    {W("PRC Envelope #6 Rotated"), 230000, 120000},
    {W("PRC Envelope #7 Rotated"), 230000, 160000},
    {W("PRC Envelope #8 Rotated"), 309000, 120000},
    {W("PRC Envelope #9 Rotated"), 324000, 229000},
    {W("PRC Envelope #10 Rotated"), 458000, 324000},
};
// A row left out or added by mistake would shift the paper number of those after it, and this
// stops the build. It cannot notice two rows swapped, so the order still needs care: "A4" at index
// 8 is paper 9.
static_assert(std::size(kBuiltinForms) == DMPAPER_LAST);

// A predefined form has no margins: its imageable area is the whole sheet. "A4" becomes size
// 210000 by 297000 with the area 0, 0, 210000, 297000.
FormRec FromBuiltin(const BuiltinForm& form) {
  return FormRec{form.name, FORM_BUILTIN, {form.width, form.length}, {0, 0, form.width, form.length}};
}

// Compares folded names, as the stored forms are looked up by their fold too, so that both kinds
// of form follow one idea of equal names. The result points into the static table and is never
// freed; null means the name is not predefined.
const BuiltinForm* FindBuiltin(WStringView name) {
  const std::string fold = FoldName(name);
  const auto it = std::find_if(std::begin(kBuiltinForms), std::end(kBuiltinForms),
                               [&](const BuiltinForm& form) { return FoldName(form.name) == fold; });
  return it == std::end(kBuiltinForms) ? nullptr : it;
}

// The order is a contract with ReadForm, which takes the columns by position 0 to 7. Change the
// two together.
constexpr const char* kFormColumns = "name, flags, cx, cy, left_edge, top_edge, right_edge, bottom_edge";

// Expects a statement that has just stepped onto a row and that selected kFormColumns.
FormRec ReadForm(const DbStmt& st) {
  FormRec form;
  form.name = st.WStr(0);
  form.flags = static_cast<DWORD>(st.Int(1));
  form.size = {static_cast<LONG>(st.Int(2)), static_cast<LONG>(st.Int(3))};
  form.area = {static_cast<LONG>(st.Int(4)), static_cast<LONG>(st.Int(5)), static_cast<LONG>(st.Int(6)),
               static_cast<LONG>(st.Int(7))};
  return form;
}

// An added form by name (inside the caller's transaction).
bool FindStoredForm(SysDb& db, WStringView name, FormRec& out) {
  // Looks the row up by the fold of the name, while the record returned carries the name as it was
  // spelled when added. When nothing matches, out is left as it was.
  const std::string sql = std::string("SELECT ") + kFormColumns + " FROM spl_form WHERE fold = ?1";
  DbStmt st(db, sql.c_str());
  if (!st.BindFold(1, name).Step()) return false;
  out = ReadForm(st);
  return true;
}

// Kept while the database is unchanged, and shared with the callers (never
// copied): a driver lists the forms for every paper-size list it builds.
std::shared_ptr<const std::vector<FormRec>> AllForms(SysDb& db) {
  // The key under which the list is kept with the database. The cast below does not check the
  // type, so nothing but this vector may be kept under the same key.
  static const std::string kept = "forms";
  if (const auto record = db.CachedRecord(kept)) return std::static_pointer_cast<const std::vector<FormRec>>(record);
  auto forms = std::make_shared<std::vector<FormRec>>();
  forms->reserve(std::size(kBuiltinForms));
  // The predefined forms go first and in table order, so that a form's index + 1 is still its
  // paper number in the full list. Added forms follow in the order of their ids.
  for (const BuiltinForm& form : kBuiltinForms) forms->push_back(FromBuiltin(form));
  const std::string sql = std::string("SELECT ") + kFormColumns + " FROM spl_form ORDER BY id";
  DbStmt st(db, sql.c_str());
  while (st.Step()) forms->push_back(ReadForm(st));
  // Kept only once the list is complete. From here on it is shared, and callers get it as const,
  // so it must not be changed in place.
  db.KeepRecord(kept, forms);
  return forms;
}

// The handle of a forms call: a printer (that still exists) or the print
// server, with ERROR_INVALID_HANDLE when it is neither.
std::shared_ptr<PrinterHandle> FormsHandle(HANDLE handle) {
  // The shared pointer keeps the handle's record alive for the whole call, even if the handle is
  // closed meanwhile. The deleted flag is only what this record knows; PrinterStillThere asks the
  // database.
  auto found = FindHandle(handle);
  if (!found || found->deleted) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return found;
}

// The right depends on what was opened: a server handle needs SERVER_ACCESS_ADMINISTER, a printer
// handle PRINTER_ACCESS_ADMINISTER. A handle opened with PRINTER_ACCESS_USE alone can read forms
// but not change them.
bool MayChangeForms(const PrinterHandle& handle) {
  return handle.access & (handle.server ? SERVER_ACCESS_ADMINISTER : PRINTER_ACCESS_ADMINISTER);
}

// The checks every forms call makes of its handle and level.
std::shared_ptr<PrinterHandle> CheckCall(HANDLE hPrinter, DWORD level, bool change) {
  // The checks run in a fixed order, handle, level, then access, and the first to fail sets the
  // last error. A bad level on a handle without rights therefore reports ERROR_INVALID_LEVEL. A
  // null result means the error is already set and the caller just returns FALSE.
  auto handle = FormsHandle(hPrinter);
  if (!handle) return nullptr;
  if (level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return nullptr;
  }
  if (change && !MayChangeForms(*handle)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return handle;
}

// A printer handle whose printer another process deleted answers as one
// whose printer is gone.
bool PrinterStillThere(SysDb& db, const PrinterHandle& handle) {
  // The print server has no printer row to look for. For a printer, call this inside the
  // transaction that does the work, so that the answer holds for the reads and writes that follow;
  // it sets the last error itself.
  if (handle.server) return true;
  if (KeptPrinter(db, handle.printerId)) return true;
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

// Size and imageable area of a form record as the spooler takes them: a
// size that is not empty and an area inside it.
DWORD CheckShape(const FORM_INFO_1W& form) {
  const SIZEL& s = form.Size;
  const RECTL& a = form.ImageableArea;
  // Edges may touch but not cross: on a sheet 210000 wide, a right edge of 210000 passes and
  // 210001 is refused. An area with left equal to right is empty and refused as well.
  if (s.cx <= 0 || s.cy <= 0 || a.left < 0 || a.top < 0 || a.left >= a.right || a.top >= a.bottom ||
      a.right > s.cx || a.bottom > s.cy) {
    return ERROR_INVALID_FORM_SIZE;
  }
  return ERROR_SUCCESS;
}

// Compares whole values rather than testing bits, so FORM_BUILTIN is refused, and so is
// FORM_PRINTER combined with another flag. Callers thus cannot add a form that claims to be
// predefined.
DWORD CheckFlags(DWORD flags) {
  return flags == FORM_USER || flags == FORM_PRINTER ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

// The forms database's key: its last-write time tells readers (the
// drivers' capability caches) that the forms changed.
void TouchFormsKey(SysDb& db) {
  // Call it inside the write transaction and before Commit, so that the new time and the changed
  // row become visible together. A reader that saw the time without the change would cache the old
  // list as current.
  static const pal::reg::Path kFormsKey = {W("SYSTEM"), W("CurrentControlSet"), W("Control"), W("Print"), W("Forms")};
  pal::reg::Touch(db, pal::reg::CreatePath(db, pal::reg::kMachineRoot, kFormsKey, {}, nullptr));
}

// Sets the error and gives false, so a check can refuse in a single return statement. Nothing may
// run between it and the caller's return that could overwrite the last error.
bool Refuse(DWORD error) {
  SetLastError(error);
  return false;
}

// Shared by GetFormW, with a list of one and no count to return, and by EnumFormsW. PackInto calls
// the lambda with an index into forms, so the list has to stay alive until this returns.
BOOL PackForms(const std::vector<FormRec>& forms, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded,
               LPDWORD pcReturned) {
  return PackInto<FORM_INFO_1W>(
      forms.size(),
      [&](Packer& p, FORM_INFO_1W& out, size_t i) {
        out.Flags = forms[i].flags;
        out.pName = p.String(forms[i].name);
        out.Size = forms[i].size;
        out.ImageableArea = forms[i].area;
      },
      buffer, cbBuf, pcbNeeded, pcReturned);
}

}  // namespace

}  // namespace pal::spl

using namespace pal::spl;
using pal::DbStmt;
using pal::DbTxn;
using pal::SysDb;

// Adds a user or printer form. What can be judged from the arguments alone is refused before the
// write transaction starts; what depends on the database is checked inside it.
BOOL AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm) {
  // The return type is spelled out because the branches return both bool, from Refuse, and BOOL
  // constants, from which the lambda could not deduce one type.
  return Guarded([&]() -> BOOL {
    auto handle = CheckCall(hPrinter, Level, true);
    if (!handle) return FALSE;
    if (!pForm) return Refuse(ERROR_INVALID_PARAMETER);
    const auto& form = *reinterpret_cast<const FORM_INFO_1W*>(pForm);
    if (!form.pName || !*form.pName) return Refuse(ERROR_INVALID_FORM_NAME);
    if (const DWORD rc = CheckFlags(form.Flags); rc != ERROR_SUCCESS) return Refuse(rc);
    if (const DWORD rc = CheckShape(form); rc != ERROR_SUCCESS) return Refuse(rc);
    SysDb& db = *handle->db;
    DbTxn txn(db, DbTxn::Write);
    if (!PrinterStillThere(db, *handle)) return FALSE;
    FormRec existing;
    // A name must be new among both the predefined and the added forms. The search shares the
    // write transaction with the insert, so no other writer can add the same name in between. The
    // record found is not used.
    if (FindBuiltin(form.pName) || FindStoredForm(db, form.pName, existing)) return Refuse(ERROR_FILE_EXISTS);
    DbStmt st(db,
              "INSERT INTO spl_form(fold, name, flags, cx, cy, left_edge, top_edge, right_edge, bottom_edge) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    // The fold is the key for lookups; the name beside it keeps the caller's spelling for display.
    st.BindFold(1, form.pName).Bind(2, WStringView(form.pName)).Bind(3, form.Flags);
    st.Bind(4, form.Size.cx).Bind(5, form.Size.cy);
    st.Bind(6, form.ImageableArea.left).Bind(7, form.ImageableArea.top);
    st.Bind(8, form.ImageableArea.right).Bind(9, form.ImageableArea.bottom).Run();
    TouchFormsKey(db);
    txn.Commit();
    return TRUE;
  });
}

// Changes the flags, size and area of an added form. The name inside the record is not read, so a
// form cannot be renamed this way; pFormName alone says which one is meant.
BOOL SetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm) {
  return Guarded([&]() -> BOOL {
    auto handle = CheckCall(hPrinter, Level, true);
    if (!handle) return FALSE;
    if (!pForm) return Refuse(ERROR_INVALID_PARAMETER);
    if (!pFormName || !*pFormName) return Refuse(ERROR_INVALID_FORM_NAME);
    const auto& form = *reinterpret_cast<const FORM_INFO_1W*>(pForm);
    SysDb& db = *handle->db;
    DbTxn txn(db, DbTxn::Write);
    if (!PrinterStillThere(db, *handle)) return FALSE;
    // The predefined forms are constants with no row to update. They get ERROR_INVALID_PARAMETER,
    // which sets them apart from an unknown name, refused below with ERROR_INVALID_FORM_NAME.
    if (FindBuiltin(pFormName)) return Refuse(ERROR_INVALID_PARAMETER);
    FormRec existing;
    if (!FindStoredForm(db, pFormName, existing)) return Refuse(ERROR_INVALID_FORM_NAME);
    // Unlike in AddFormW these checks come after the lookup, so an unknown name is reported as
    // such even when the record is bad too.
    if (const DWORD rc = CheckFlags(form.Flags); rc != ERROR_SUCCESS) return Refuse(rc);
    if (const DWORD rc = CheckShape(form); rc != ERROR_SUCCESS) return Refuse(rc);
    DbStmt st(db,
              "UPDATE spl_form SET flags = ?2, cx = ?3, cy = ?4, left_edge = ?5, top_edge = ?6, right_edge = ?7, "
              "bottom_edge = ?8 WHERE fold = ?1");
    // The numbering differs from the insert in AddFormW: there is no name here, so the flags are
    // ?2 and every later value moves down by one.
    st.BindFold(1, pFormName).Bind(2, form.Flags).Bind(3, form.Size.cx).Bind(4, form.Size.cy);
    st.Bind(5, form.ImageableArea.left).Bind(6, form.ImageableArea.top);
    st.Bind(7, form.ImageableArea.right).Bind(8, form.ImageableArea.bottom).Run();
    TouchFormsKey(db);
    txn.Commit();
    return TRUE;
  });
}

BOOL DeleteFormW(HANDLE hPrinter, LPWSTR pFormName) {
  return Guarded([&]() -> BOOL {
    // The call has no level of its own, so it passes 1, the one that CheckCall accepts.
    auto handle = CheckCall(hPrinter, 1, true);
    if (!handle) return FALSE;
    if (!pFormName || !*pFormName) return Refuse(ERROR_INVALID_FORM_NAME);
    SysDb& db = *handle->db;
    DbTxn txn(db, DbTxn::Write);
    if (!PrinterStillThere(db, *handle)) return FALSE;
    if (FindBuiltin(pFormName)) return Refuse(ERROR_INVALID_PARAMETER);
    DbStmt st(db, "DELETE FROM spl_form WHERE fold = ?1");
    st.BindFold(1, pFormName).Run();
    // No separate lookup is needed: a delete that changed no row means the name was unknown.
    // Returning here skips the touch and the commit, so readers are not told of a change that did
    // not happen.
    if (db.Changes() == 0) return Refuse(ERROR_INVALID_FORM_NAME);
    TouchFormsKey(db);
    txn.Commit();
    return TRUE;
  });
}

BOOL GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded) {
  return Guarded([&]() -> BOOL {
    auto handle = CheckCall(hPrinter, Level, false);
    if (!handle) return FALSE;
    if (!pcbNeeded) return Refuse(ERROR_INVALID_PARAMETER);
    if (!pFormName || !*pFormName) return Refuse(ERROR_INVALID_FORM_NAME);
    // A list of one, so that PackForms can serve this call as well. It is filled inside the block
    // below and outlives the transaction.
    std::vector<FormRec> found(1);
    {
      SysDb& db = *handle->db;
      DbTxn txn(db, DbTxn::Read);
      if (!PrinterStillThere(db, *handle)) return FALSE;
      // The table is asked first. AddFormW refuses predefined names, so the order does not hide an
      // added form; it only saves a query.
      if (const BuiltinForm* builtin = FindBuiltin(pFormName)) {
        found[0] = FromBuiltin(*builtin);
      } else if (!FindStoredForm(db, pFormName, found[0])) {
        return Refuse(ERROR_INVALID_FORM_NAME);
      }
    }
    // The transaction has ended by now; packing needs only the copy. There is no count to return
    // for a single form, hence the null.
    return PackForms(found, pForm, cbBuf, pcbNeeded, nullptr);
  });
}

BOOL EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  return Guarded([&]() -> BOOL {
    auto handle = CheckCall(hPrinter, Level, false);
    if (!handle) return FALSE;
    if (!pcbNeeded || !pcReturned) return Refuse(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    // Holding the shared pointer keeps this list valid after the transaction ends, even if a later
    // change makes the database drop or replace its kept copy.
    std::shared_ptr<const std::vector<FormRec>> forms;
    {
      SysDb& db = *handle->db;
      DbTxn txn(db, DbTxn::Read);
      // Asked before the list is fetched, since AllForms may answer from the kept record and knows
      // nothing of the handle.
      if (!PrinterStillThere(db, *handle)) return FALSE;
      forms = AllForms(db);
    }
    // A caller that first asks for the size and then for the data makes two separate calls, so a
    // form added in between can make the second need more room.
    return PackForms(*forms, pForm, cbBuf, pcbNeeded, pcReturned);
  });
}
