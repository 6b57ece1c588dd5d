#pragma once
// A description tree whose sources are bytes in memory, for the fuzz
// targets: every file directly in the folder of the first source reads the
// same bytes, so includes recurse into the input itself (and meet the cycle
// guard); other paths are missing, as folders that do not exist would be.

#include <algorithm>
#include <cstring>
#include <memory>

#include "pf/common/OtFile.h"
#include "pf/description/DxdTree.h"

namespace dxdfuzz {

class CMemoryFile : public Otpf::COtFile {
 public:
  CMemoryFile(const BYTE* data, size_t size) : m_data(data), m_size(size) {}
  DWORD Read(void* buffer, DWORD count) override {
    const size_t take = std::min<size_t>(count, m_size - m_pos);
    if (take != 0) std::memcpy(buffer, m_data + m_pos, take);
    m_pos += take;
    return static_cast<DWORD>(take);
  }
  bool IsEof() override { return m_pos >= m_size; }
  DWORD GetSize() override { return static_cast<DWORD>(m_size); }

 private:
  const BYTE* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

class CMemoryTree : public Otpf::CDxdTree {
 public:
  CMemoryTree(const BYTE* data, size_t size) : m_data(data), m_size(size) {}

 protected:
  bool IsBinaryFile(const WString&) override { return false; }
  bool OpenSource(const WString& path) override {
    const WString folder = W("C:\\fuzz\\");
    if (path.compare(0, folder.size(), folder) != 0 || path.find_first_of(u"\\/", folder.size()) != WString::npos) {
      return false;
    }
    m_source = std::make_unique<CMemoryFile>(m_data, m_size);
    m_heldChar = -1;
    return true;
  }

 private:
  const BYTE* m_data;
  size_t m_size;
};

}  // namespace dxdfuzz
