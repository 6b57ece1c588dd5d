#pragma once
// File access of the framework: whole-file reads and writes of description
// sources, caches and job files, and the size of a file by its path.

#include <functional>
#include <memory>

#include <windows.h>

namespace Otpf {

class COtFile {
 public:
  static constexpr int modeRead = 0;
  static constexpr int modeWrite = 1;

  COtFile() = default;
  virtual ~COtFile();
  COtFile(const COtFile&) = delete;
  COtFile& operator=(const COtFile&) = delete;

  // Mode 1 creates the file for writing (an existing file is replaced); any
  // other mode opens an existing file for reading. An open file is closed
  // first. True when opened; a failed open leaves no file.
  virtual bool Open(LPCWSTR path, int mode);
  virtual void Close();
  // The next byte as 0-255; -1 at the end, on error or with no file.
  virtual int ReadByte();
  // Bytes read; 0 on error or with no file.
  virtual DWORD Read(void* buffer, DWORD count);
  // Bytes written; 0 with no file.
  virtual DWORD Write(const void* buffer, DWORD count);
  // True at the end of the file or with no file.
  virtual bool IsEof();
  // Size in bytes; 0 with no file, and 0 with ERROR_ARITHMETIC_OVERFLOW
  // for a file of 4 GiB or more, whose size 32 bits cannot say (its low
  // bits would pass for a small file).
  virtual DWORD GetSize();

  bool IsOpen() const { return m_hFile != nullptr; }
  // Moves to a byte offset from the start (dropping what was read ahead);
  // false with no file or when the offset cannot be reached.
  bool Seek(DWORD offset);

 protected:
  HANDLE m_hFile = nullptr;

 private:
  // Sources are read a byte at a time: reads go through a block buffer so
  // that a byte costs no system call. Only a file open for reading fills it.
  static constexpr DWORD kReadBlock = 64 * 1024;
  DWORD FillBuffer();
  std::unique_ptr<BYTE[]> m_buffer;
  DWORD m_bufferPos = 0;
  DWORD m_bufferLen = 0;
};

// Writes a file whole under a new name in its folder (made with `prefix`)
// and renames it over `path`, so that a reader meanwhile sees the old file
// or the new one, never part of one, and a failed write leaves the old file
// as it was. The file's last-write time is kept when it existed. True when
// `write` succeeded and the file was replaced.
bool WriteFileReplacing(const WString& path, LPCWSTR prefix, const std::function<bool(COtFile& file)>& write);

// Low 32 bits of the file's size; 0 when the file is missing.
DWORD GetFileSizeOfPath(LPCWSTR path);
// True with the file's find data when it exists.
bool GetFileFindData(LPCWSTR path, WIN32_FIND_DATAW* data);

}  // namespace Otpf
