/*
 * Writes the lines that make the device keep a job, picked by a switch on the job kind; a kind
 * without a case writes nothing. Secrets pass through WriteEncryptKey, which scrambles them before
 * they reach the header text, and the strings that held them are put under a wipe guard.
 * EmitHoldUser is a separate step that adds the user name for two of these kinds.
 * EncodeScrambledTextA stands apart from the steps and does the scrambling into a caller's fixed
 * buffer.
 */
#include "pf/jcl/JclHold.h"

#include <cstdio>
#include <cstring>

#include "pf/common/Scramble.h"
#include "pf/common/TimeOfDay.h"
#include "pf/ddm/JobInfoRecord.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

// Base64 turns 128 bytes into 4 * 43 = 172 characters, so the longest input and its terminator fit
// kScrambledTextABytes (178).
constexpr int kScrambleInputBytes = 128;

}  // namespace

void EmitHoldMode::Write(std::string& out) {
  switch (GetJobKind()) {
    case kJclJobSecure: {
      WriteSetVariable(out, "HOLD", "STORE", false);
      std::string passcode = m_record ? m_record->GetItemString(kJobItemSecurePasscode) : "";
      // Declared after the passcode, so it is destroyed first, while the string still exists.
      const CWipeOnExit wipe(passcode);
      if (!passcode.empty()) WriteEncryptKey(out, "HOLDENCRYPTKEY", passcode);
      break;
    }
    case kJclJobSample: WriteSetVariable(out, "HOLD", "PROOF", false); break;
    case kJclJobDelayed: WriteReleaseTime(out); break;
    case kJclJobMailBox:
      WriteSetVariable(out, "HOLD", "BOXSTORE", false);
      WriteMailbox(out);
      break;
    default: break;
  }
}

void EmitHoldMode::WriteEncryptKey(std::string& out, const char* keyName, const std::string& secret) {
  std::string scrambled = EncodeScrambledText(secret);
  const CWipeOnExit wipe(scrambled);
  // Leaving before HOLDTYPE keeps a failed scramble from announcing PRIVATE with no key to follow.
  if (scrambled.empty()) return;
  WriteSetVariable(out, "HOLDTYPE", "PRIVATE", false);
  WriteSetVariable(out, keyName, scrambled, true);
}

void EmitHoldMode::WriteReleaseTime(std::string& out) {
  INT32 setting = 0;
  if (FAILED(GetOptionLeadingDigits(m_manager, "DelayedPrintTime", setting))) return;
  const int hour = TimeHour(setting);
  const int minute = TimeMinute(setting);
  // The setting holds only a time of day; GetNextLocalTimeAt supplies the date. tm_year counts
  // from 1900 and tm_mon from 0, so 126 and 5 at 8:30 on the 16th give "2026:06:16:08:30".
  struct tm when {};
  if (!GetNextLocalTimeAt(hour, minute, when)) return;
  char text[64];
  std::snprintf(text, sizeof(text), "%4d:%02d:%02d:%02d:%02d", when.tm_year + 1900, when.tm_mon + 1, when.tm_mday,
                when.tm_hour, when.tm_min);
  WriteJobAttribute(out, "PRTM", text);
}

void EmitHoldMode::WriteMailbox(std::string& out) {
  if (!m_manager) return;
  std::string password;
  const CWipeOnExit wipe(password);
  if (SUCCEEDED(m_manager->GetOptionString("MailboxPassword", password)) && !password.empty())
    WriteEncryptKey(out, "BOXENCRYPTKEY", password);
  // Read whether or not there was a password: an open mailbox still needs its number.
  WString number;
  if (ReadOptionText("MailboxNumber", number) && !number.empty())
    WriteSetVariableWide(out, "BOXNUMBER", number, false, JclUnmappable::kLeaveOut);
}

void EmitHoldUser::Write(std::string& out) {
  const int kind = GetJobKind();
  if ((kind != kJclJobSecure && kind != kJclJobSample) || !m_record) return;
  WString user;
  if (ReadRecordText(kJobItemSecureUserId, user) && !user.empty())
    WriteSetVariableWide(out, "USERNAME", user, true, JclUnmappable::kLeaveOut);
}

int EncodeScrambledTextA(const char* text, char (&output)[kScrambledTextABytes]) {
  if (!text) return 0;
  BYTE scrambled[kScrambleInputBytes] = {};
  // Looking one byte past the limit tells 129 from 128 without scanning a longer text to its end.
  const size_t length = strnlen(text, kScrambleInputBytes + 1);
  int scrambledLength = 0;
  int encodedLength = 0;
  const bool done =
      length <= kScrambleInputBytes &&
      ScrambleXor(reinterpret_cast<const BYTE*>(text), static_cast<int>(length), scrambled, &scrambledLength,
                  kScrambleInputBytes) == SCRAMBLE_OK &&
      Base64Encode(scrambled, scrambledLength, output, &encodedLength, static_cast<int>(kScrambledTextABytes)) ==
          SCRAMBLE_OK &&
      encodedLength >= 0 && static_cast<size_t>(encodedLength) < kScrambledTextABytes;
  // Wiped before the result is looked at, so the failing path clears the buffer too.
  SecureZeroMemory(scrambled, sizeof(scrambled));
  if (!done) return 0;
  output[encodedLength] = '\0';
  return 1;
}

}  // namespace Otpf
