#pragma once
// The sender's side of a job's data, as the user-interface plug-in's
// document events do it: a job-data block of records (the serialised job
// record, settings, header and footer, job owner), then either the
// job-information file in the user's temporary folder under the job's name,
// or the private escapes on the job's device context (the document-start
// escape {1, 0} before the document starts, the job-data escape after).
// Tests of both plug-ins and the front end share it; the user-interface
// plug-in's tests check that it makes the plug-in's own bytes.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/common/LocaleHelpers.h"
#include "pf/ddm/JobInfoFileName.h"
#include "pf/ddm/JobInfoRecord.h"

namespace ottest {

inline constexpr DWORD kSenderEscJobData = 0x464D516A;
inline constexpr DWORD kSenderEscDocStart = 0x464D516C;
inline constexpr DWORD kSenderEscQuery = 0x464D516D;
inline constexpr DWORD kSenderEscJobInfoFile = 0x464D516E;

struct JobDataRecord {
  DWORD kind = 0;
  std::vector<BYTE> data;
};

inline void SenderPut32(std::vector<BYTE>& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// The block: {signature -2, header length 12, version, record count,
// record bytes}, the records padded to four bytes, the end record.
inline std::vector<BYTE> BuildJobDataBlock(const std::vector<JobDataRecord>& records, DWORD version = 0x10000) {
  std::vector<BYTE> body;
  for (const JobDataRecord& record : records) {
    SenderPut32(body, record.kind);
    SenderPut32(body, static_cast<DWORD>(record.data.size()));
    body.insert(body.end(), record.data.begin(), record.data.end());
    while (body.size() % 4 != 0) body.push_back(0);
  }
  // The record bytes count the records with their heads, not the end mark.
  const DWORD recordBytes = static_cast<DWORD>(body.size());
  SenderPut32(body, 0xFFFFFFFF);
  SenderPut32(body, 0);
  std::vector<BYTE> block;
  SenderPut32(block, 0xFFFFFFFE);
  SenderPut32(block, 12);
  SenderPut32(block, version);
  SenderPut32(block, static_cast<DWORD>(records.size()));
  SenderPut32(block, recordBytes);
  block.insert(block.end(), body.begin(), body.end());
  return block;
}

// Record 0x1002: the job's record, serialised.
inline JobDataRecord SerializedJobRecord(const Otpf::CJobInfoRecord& record) {
  JobDataRecord out{0x1002, std::vector<BYTE>(record.GetSerializedSize())};
  out.data.resize(record.Serialize(out.data.data(), static_cast<DWORD>(out.data.size())));
  return out;
}

// Record 0x2001: feature and option pairs, each text zero-terminated.
inline JobDataRecord SettingPairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
  JobDataRecord out{0x2001, {}};
  for (const auto& [feature, option] : pairs) {
    out.data.insert(out.data.end(), feature.begin(), feature.end());
    out.data.push_back(0);
    out.data.insert(out.data.end(), option.begin(), option.end());
    out.data.push_back(0);
  }
  return out;
}

// The job-information file's full name for a job, as both plug-ins make it.
inline bool SenderJobInfoFilePath(HANDLE printer, DWORD jobId, WString& path) {
  WString folder, name;
  if (!Otpf::HasUserEnvironment(folder) || FAILED(Otpf::GetJobInfoFileName(printer, jobId, name))) return false;
  if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
  path = folder + name;
  return true;
}

// Writes the block as the job's job-information file.
inline bool WriteJobInfoFile(HANDLE printer, DWORD jobId, const std::vector<BYTE>& block) {
  WString path;
  if (!SenderJobInfoFilePath(printer, jobId, path)) return false;
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, block.data(), static_cast<DWORD>(block.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == block.size();
}

// An escape as the sender sends it: ExtEscape on a device context, or the
// driver's DrvEscape in-process. Answers what the escape answered.
using SenderEscape = std::function<int(DWORD code, DWORD inSize, const void* in, DWORD outSize, void* out)>;

// Before the document starts: the job data will come by escape.
inline int SendDocStart(const SenderEscape& escape) {
  const DWORD input[2] = {1, 0};
  return escape(kSenderEscDocStart, sizeof input, input, 0, nullptr);
}

// After the document started: the block itself.
inline int SendJobData(const SenderEscape& escape, const std::vector<BYTE>& block) {
  return escape(kSenderEscJobData, static_cast<DWORD>(block.size()), block.data(), 0, nullptr);
}

// A query (2 to 6) with an 8-byte output; the answer, the output's first
// word in `word`.
inline int SendQuery(const SenderEscape& escape, DWORD query, DWORD& word) {
  const DWORD input[2] = {query, 0};
  DWORD output[2] = {};
  const int answer = escape(kSenderEscQuery, sizeof input, input, sizeof output, output);
  word = output[0];
  return answer;
}

}  // namespace ottest
