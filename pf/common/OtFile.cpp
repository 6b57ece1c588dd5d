/*
 * Wraps one Win32 file handle with buffered reading and direct writing, and adds helpers for
 * paths, among them one that replaces a file as a whole. Small reads are served from a block read
 * ahead, so the system's file pointer can be beyond the caller's position. Whatever moves that
 * pointer must therefore either drop the buffer, as Seek does, or put the pointer back, as GetSize
 * does.
 */
#include "pf/common/OtFile.h"

#include <algorithm>
#include <cstring>

namespace Otpf {

COtFile::~COtFile() {
  if (m_hFile != nullptr) {
    CloseHandle(m_hFile);
    m_hFile = nullptr;
  }
}

// Any mode other than modeWrite opens an existing file for reading. INVALID_HANDLE_VALUE is never
// stored, so the other methods need to test only for null.
bool COtFile::Open(LPCWSTR path, int mode) {
  if (m_hFile != nullptr) Close();
  HANDLE file = INVALID_HANDLE_VALUE;
  if (mode == modeWrite) {
    file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  } else {
    file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_READONLY | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return false;
  m_hFile = file;
  m_bufferPos = m_bufferLen = 0;
  return true;
}

void COtFile::Close() {
  if (m_hFile != nullptr) {
    CloseHandle(m_hFile);
    m_hFile = nullptr;
  }
  m_bufferPos = m_bufferLen = 0;
}

// Returns 0 to 255, or -1 when no byte could be read, which is why the result is an int.
int COtFile::ReadByte() {
  if (m_bufferPos < m_bufferLen) return m_buffer[m_bufferPos++];
  BYTE value = 0;
  return Read(&value, 1) == 1 ? value : -1;
}

DWORD COtFile::FillBuffer() {
  if (!m_buffer) m_buffer = std::make_unique<BYTE[]>(kReadBlock);
  DWORD got = 0;
  // Emptied before the read, so a failed read can't leave old bytes to be served again. Call this
  // only when the buffer is used up.
  m_bufferPos = m_bufferLen = 0;
  if (!ReadFile(m_hFile, m_buffer.get(), kReadBlock, &got, nullptr)) return 0;
  m_bufferLen = got;
  return got;
}

// With 3 bytes buffered and 10 wanted, the loop copies 3, refills, and copies 7 more, provided
// that 7 is below kReadBlock.
DWORD COtFile::Read(void* buffer, DWORD count) {
  if (m_hFile == nullptr || buffer == nullptr) return 0;
  BYTE* out = static_cast<BYTE*>(buffer);
  DWORD done = 0;
  while (done < count) {
    if (m_bufferPos < m_bufferLen) {
      const DWORD take = std::min(count - done, m_bufferLen - m_bufferPos);
      std::memcpy(out + done, m_buffer.get() + m_bufferPos, take);
      m_bufferPos += take;
      done += take;
      continue;
    }
    // The buffer is empty at this point, so reading straight into the caller's memory keeps the
    // bytes in file order.
    if (count - done >= kReadBlock) {
      // Large reads bypass the buffer.
      DWORD got = 0;
      if (!ReadFile(m_hFile, out + done, count - done, &got, nullptr)) return 0;
      if (got == 0) break;
      done += got;
      continue;
    }
    if (FillBuffer() == 0) break;
  }
  return done;
}

DWORD COtFile::Write(const void* buffer, DWORD count) {
  if (m_hFile == nullptr || buffer == nullptr) return 0;
  DWORD written = 0;
  if (!WriteFile(m_hFile, buffer, count, &written, nullptr)) return 0;
  return written;
}

bool COtFile::IsEof() {
  if (m_hFile == nullptr) return true;
  // Unread bytes in the buffer mean more data even if the system's pointer is already at the end.
  if (m_bufferPos < m_bufferLen) return false;
  LARGE_INTEGER zero{};
  LARGE_INTEGER current{};
  LARGE_INTEGER end{};
  if (!SetFilePointerEx(m_hFile, zero, &current, FILE_CURRENT)) return true;
  if (!SetFilePointerEx(m_hFile, zero, &end, FILE_END)) return true;
  if (current.QuadPart == end.QuadPart) return true;
  return !SetFilePointerEx(m_hFile, current, nullptr, FILE_BEGIN);
}

bool COtFile::Seek(DWORD offset) {
  if (m_hFile == nullptr) return false;
  // The buffered bytes belong to the old position.
  m_bufferPos = m_bufferLen = 0;
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  return SetFilePointerEx(m_hFile, to, nullptr, FILE_BEGIN) != FALSE;
}

DWORD COtFile::GetSize() {
  if (m_hFile == nullptr) return 0;
  LARGE_INTEGER zero{};
  LARGE_INTEGER current{};
  LARGE_INTEGER end{};
  if (!SetFilePointerEx(m_hFile, zero, &current, FILE_CURRENT)) return 0;
  if (!SetFilePointerEx(m_hFile, zero, &end, FILE_END)) return 0;
  SetFilePointerEx(m_hFile, current, nullptr, FILE_BEGIN);
  // A larger size doesn't fit the result; the error code tells this 0 from that of an empty file.
  if (end.QuadPart > LONGLONG{0xFFFFFFFF}) {
    SetLastError(ERROR_ARITHMETIC_OVERFLOW);
    return 0;
  }
  return end.LowPart;
}

bool GetFileFindData(LPCWSTR path, WIN32_FIND_DATAW* data) {
  if (path == nullptr || data == nullptr) return false;
  HANDLE find = FindFirstFileW(path, data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

DWORD GetFileSizeOfPath(LPCWSTR path) {
  WIN32_FIND_DATAW data{};
  if (!GetFileFindData(path, &data)) return 0;
  return data.nFileSizeLow;
}

// Writes into a temporary file in the target's own folder and moves it over the target only on
// success, so a failed write leaves the old file as it was. A path without a backslash is refused.
bool WriteFileReplacing(const WString& path, LPCWSTR prefix, const std::function<bool(COtFile& file)>& write) {
  // The file, with the handle its last-write time is set through.
  class CStagedFile : public COtFile {
   public:
    HANDLE GetHandle() const { return m_hFile; }
  };
  const size_t slash = path.find_last_of(u'\\');
  if (slash == WString::npos) return false;
  WCHAR temporary[MAX_PATH] = {};
  // With 0 as the number, the call picks a free name and creates the file, so it must be deleted
  // on failure.
  if (GetTempFileNameW(path.substr(0, slash).c_str(), prefix, 0, temporary) == 0) return false;
  WIN32_FIND_DATAW before{};
  const bool existed = GetFileFindData(path.c_str(), &before);
  CStagedFile file;
  bool written = file.Open(temporary, COtFile::modeWrite) && write(file);
  // Set after the content is written, since later writes would change the time again. The
  // replacement thus keeps the old file's last-write time.
  if (written && existed) SetFileTime(file.GetHandle(), nullptr, nullptr, &before.ftLastWriteTime);
  // The handle shares reading only, so the move would fail while it is open.
  file.Close();
  written = written && MoveFileExW(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!written) DeleteFileW(temporary);
  return written;
}

}  // namespace Otpf
