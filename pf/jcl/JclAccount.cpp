/*
 * Writes the accounting attributes of a job, and none of them while AccountingSystem is "None" or
 * cannot be read. Apart from JOAD, a value comes first from an explicit record item and otherwise
 * from the account block, whose popup flag picks between two sets of fields. When BillingID is
 * selected, JOEP, DAID and JOAD do not take the block's values, and JOAU does not show a name from
 * the block or from Windows. The local strings are held under CWipeOnExit.
 */
#include "pf/jcl/JclAccount.h"


#include "pf/common/UserName.h"
#include "pf/ddm/CheckStringCode.h"
#include "pf/model/DeviceModelMgr.h"

namespace Otpf {

namespace {

// Explicit account items fit 64 characters and the terminator.
constexpr DWORD kExplicitItemBytes = 130;
// The Windows user name fits 256 characters and the terminator.
constexpr DWORD kWindowsUserBytes = 514;

}  // namespace

bool CJclAccountEmitter::IsAccountingOn() const {
  std::string system;
  return m_manager && SUCCEEDED(m_manager->GetOptionString("AccountingSystem", system)) && system != "None";
}

// UseTool rules billing IDs out whatever AccountIDSelection says.
bool CJclAccountEmitter::IsBillingIdInUse() const {
  if (IsOption("AccountingSystem", "UseTool")) return false;
  return IsOption("AccountIDSelection", "BillingID") || IsOption("AccountIDSelection", "UseAll");
}

bool CJclAccountEmitter::IsBillingIdSelection() const { return IsOption("AccountIDSelection", "BillingID"); }

// The block is loaded on the first call and kept, so this emitter does not see later changes to
// the record.
const JobAccountBlock& CJclAccountEmitter::Block() {
  if (!m_blockRead) {
    m_block.Load(m_record);
    m_blockRead = true;
  }
  return m_block.block;
}

bool CJclAccountEmitter::UseSecondAccountFields() { return (Block().flags & kAccountPopupOn) != 0; }

JclAccountSet CJclAccountEmitter::ChosenSet() {
  const JobAccountBlock& b = Block();
  if (UseSecondAccountFields())
    return {b.popupJobOwnerName, b.popupAccountId, b.popupDomainId,
            b.popupJobOwnerPassword, b.popupBillingId, b.popupBillingIdPassword};
  return {b.jobOwnerName, b.accountId, b.domainId, b.jobOwnerPassword, b.billingId, b.billingIdPassword};
}

// A full field may have no terminator, so the length is bounded by the field's size as well as by
// the first zero.
WString CJclAccountEmitter::FieldText(JclAccountField field) {
  size_t length = 0;
  while (length < field.size() && field[length] != 0) ++length;
  return WString(field.data(), length);
}

// The member pointer lets one routine serve several attributes. With BillingID selected and no
// explicit item, the token is still written, with an empty value.
void CJclAccountEmitter::WriteAccountValue(std::string& out, const char* token, DWORD explicitItem,
                                           JclAccountField JclAccountSet::*field) {
  if (!IsAccountingOn()) return;
  WString value;
  const CWipeOnExit wipe(value);
  if (!ReadExplicitItem(explicitItem, value)) {
    if (IsBillingIdSelection()) {
      WriteJobAttribute(out, token, "");
      return;
    }
    value = FieldText(ChosenSet().*field);
  }
  WriteJobAttributeWide(out, token, value, JclUnmappable::kLeaveOut);
}

bool CJclAccountEmitter::ReadExplicitItem(DWORD id, WString& text) const {
  text.clear();
  if (!m_record || m_record->GetItemSize(id) > kExplicitItemBytes || !m_record->TestBlockFlag(id, nullptr, 0))
    return false;
  // An item over 130 bytes was refused above, not cut. 130 bytes are 65 wide characters and the
  // buffer has 66, so a zero remains even after a full read.
  WCHAR buffer[kExplicitItemBytes / sizeof(WCHAR) + 1] = {};
  const bool read = m_record->GetItemWide(id, buffer, kExplicitItemBytes);
  if (read) text = buffer;
  SecureZeroMemory(buffer, sizeof(buffer));
  return read;
}

void EmitAccountUser::Write(std::string& out) {
  if (!IsAccountingOn()) return;
  WString name;
  const CWipeOnExit wipeName(name);
  if (ReadExplicitItem(kJclItemAccountUser, name)) {
    WriteJobAttributeWide(out, "JOAU", name, JclUnmappable::kLeaveOut);
    return;
  }
  bool fromBlock = true;
  const JobAccountBlock& block = Block();
  if (UseSecondAccountFields()) {
    name = FieldText(block.popupJobOwnerName);
  } else if (static_cast<INT32>(block.flags) < 0 || (block.flags & kAccountOwnerEntered) != 0) {
    name = FieldText(block.jobOwnerName);
  } else {
    fromBlock = false;
    if (m_record && m_record->IsItemPresent(kJobItemUser)) {
      WCHAR buffer[kWindowsUserBytes / sizeof(WCHAR) + 1] = {};
      if (m_record->GetItemWide(kJobItemUser, buffer, kWindowsUserBytes)) name = buffer;
    }
  }
  WORD maximum = 0;
  // Without a maximum length for JOAU nothing is written. An explicit item has already returned
  // above and does not pass through this check.
  if (!ReadMaxLength("PJLInfo", "JOAU", maximum) || !SetTextMaxLength(kJclTextUserName, maximum)) return;
  const bool billing = IsBillingIdSelection();
  WORD reason = 0;
  const bool passed = CheckText(kJclTextUserName, name, reason) && IsPjlSafeText(name);
  // A Windows name that fails the check writes no attribute at all, whereas a failing block name
  // is replaced by kUnknownUser below.
  if (!fromBlock) {
    if (!passed || name == u"UnknownUser") return;
    if (billing)
      WriteJobAttribute(out, "JOAU", kUnknownUser);
    else
      WriteJobAttributeWide(out, "JOAU", name, JclUnmappable::kLeaveOut);
    return;
  }
  if (passed && !billing && CCheckStringCode(m_manager, "PJLInfo", "JOAU").ToDeviceCodePage(name, false))
    WriteJobAttributeWide(out, "JOAU", name, JclUnmappable::kLeaveOut);
  else
    WriteJobAttribute(out, "JOAU", kUnknownUser);
}

void EmitAccountPassword::Write(std::string& out) {
  WriteAccountValue(out, "JOEP", kJclItemAccountPassword, &JclAccountSet::userPassword);
}

void EmitDepartmentId::Write(std::string& out) {
  WriteAccountValue(out, "DAID", kJclItemDepartmentId, &JclAccountSet::departmentId);
}

// The block's password is used when the block has a billing ID, even if an explicit item supplied
// ACID. With no explicit password and no block ID, ACEP is left out.
void EmitBillingId::Write(std::string& out) {
  if (!IsAccountingOn() || !IsBillingIdInUse() || GetJobKind() == kJclJobFax) return;
  const JclAccountSet set = ChosenSet();
  WString billingId = FieldText(set.billingId);
  const CWipeOnExit wipeId(billingId);
  WString value;
  const CWipeOnExit wipeValue(value);
  if (ReadExplicitItem(kJclItemBillingId, value))
    WriteJobAttributeWide(out, "ACID", value, JclUnmappable::kLeaveOut);
  else if (!billingId.empty())
    WriteJobAttributeWide(out, "ACID", billingId, JclUnmappable::kLeaveOut);
  // The string may still hold the explicit ID, but ReadExplicitItem clears it first, so the ID
  // cannot end up in ACEP.
  if (ReadExplicitItem(kJclItemBillingPassword, value)) {
    WriteJobAttributeWide(out, "ACEP", value, JclUnmappable::kLeaveOut);
  } else if (!billingId.empty()) {
    value = FieldText(set.billingPassword);
    WriteJobAttributeWide(out, "ACEP", value, JclUnmappable::kLeaveOut);
  }
}

// Unlike the other emitters here it looks for no explicit item: the text is the chosen set's
// secondId, or empty when BillingID is selected.
void EmitAccountData::Write(std::string& out) {
  if (!IsAccountingOn()) return;
  if (IsBillingIdSelection()) {
    WriteJobAttribute(out, "JOAD", "");
    return;
  }
  const JclAccountSet set = ChosenSet();
  WString text = FieldText(set.secondId);
  const CWipeOnExit wipe(text);
  WriteJobAttributeWide(out, "JOAD", text, JclUnmappable::kLeaveOut);
}

}  // namespace Otpf
