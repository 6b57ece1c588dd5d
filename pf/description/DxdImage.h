#pragma once
// The binary description image: the flat form of a parsed description, used
// in place as read. A 44-byte header, a table of 12-byte nodes (every sibling
// list stored as consecutive nodes ending in an all-zero end mark, the lists
// laid out breadth-first, the top level at node 1), a string index and a
// sorted pool of the distinct keywords and values, each ending in a zero
// byte. All integers are little-endian.

#include <bit>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace Otpf {

class CDxdTree;
class COtFile;

static_assert(std::endian::native == std::endian::little,
              "the image is used in place: its little-endian fields are read as native integers");

struct DxdHeader {
  DWORD leading;            // 0
  char magic[4];            // "BDXD" as built, "CDXD" in the cache file
  DWORD stamp;              // 0 as built; the source stamp in the cache file
  WORD version;             // 1
  WORD headerSize;          // 44
  DWORD totalSize;          // pool offset + pool size
  DWORD nodeCount;          // entries of the node table
  WORD stringCount;         // entries of the string index (strings + 1)
  WORD reserved;
  DWORD poolSize;
  DWORD nodeTableOffset;    // = header size
  DWORD stringIndexOffset;  // = node table offset + node count * 12
  DWORD poolOffset;         // = string index offset + string count * 4
};
static_assert(sizeof(DxdHeader) == 44);
static_assert(offsetof(DxdHeader, magic) == 4);
static_assert(offsetof(DxdHeader, stamp) == 8);
static_assert(offsetof(DxdHeader, version) == 12);
static_assert(offsetof(DxdHeader, headerSize) == 14);
static_assert(offsetof(DxdHeader, totalSize) == 16);
static_assert(offsetof(DxdHeader, nodeCount) == 20);
static_assert(offsetof(DxdHeader, stringCount) == 24);
static_assert(offsetof(DxdHeader, poolSize) == 28);
static_assert(offsetof(DxdHeader, nodeTableOffset) == 32);
static_assert(offsetof(DxdHeader, stringIndexOffset) == 36);
static_assert(offsetof(DxdHeader, poolOffset) == 40);

struct DxdNode {
  WORD keyword;       // string number; 0 marks the end of a list
  WORD value;         // string number
  SHORT keywordHash;  // DxdImage::Hash of the keyword
  SHORT valueHash;
  DWORD firstChild;   // index of the child list; 0 without a block
};
static_assert(sizeof(DxdNode) == 12);
static_assert(offsetof(DxdNode, keywordHash) == 4);
static_assert(offsetof(DxdNode, firstChild) == 8);

class DxdImage {
 public:
  static constexpr WORD kVersion = 1;
  static constexpr WORD kHeaderSize = sizeof(DxdHeader);
  // String numbers are 16-bit and the count includes entry 0.
  static constexpr DWORD kMaxStrings = 0xFFFE;

  // Builds the image of the tree. Throws std::invalid_argument when the tree
  // holds more distinct strings than the image can number, or more bytes
  // than its 32-bit offsets reach.
  explicit DxdImage(CDxdTree& tree);
  // Reads and validates an image file; any failure gives the empty image.
  explicit DxdImage(const WString& path);
  // Validates an image held in memory (copied); any failure gives the empty
  // image.
  DxdImage(const BYTE* data, size_t size);
  // Validates an image read into a block of its own, which it keeps and uses
  // in place; any failure gives the empty image.
  DxdImage(std::unique_ptr<BYTE[]> block, size_t size);
  ~DxdImage();
  DxdImage(const DxdImage&) = delete;
  DxdImage& operator=(const DxdImage&) = delete;

  // Frees an image made with new (for owners that keep it by pointer).
  static void Delete(DxdImage* image);

  // The 16-bit hash the nodes store: h = h * 137 + c over the bytes, each
  // taken as a signed 8-bit number, wrapping at 16 bits.
  static SHORT Hash(std::string_view text);

  // The empty image (failed read) has no nodes.
  bool IsEmpty() const { return m_nodes == nullptr; }
  DWORD GetNodeCount() const { return m_nodes != nullptr ? m_header->nodeCount : 0; }
  // Text of string number n; "" for 0 or a number out of range.
  const char* GetString(WORD n) const;
  // The image as one block of bytes, as a file holds it.
  std::vector<BYTE> GetBytes() const;
  // How deep its blocks nest: 1 when every statement is at the top level, 0
  // for an image without statements.
  DWORD GetDepth() const { return m_depth; }
  // Writes the image to an open file; true when every byte was written.
  bool Write(COtFile& file) const;

  // The four parts, used in place by the readers.
  DxdHeader* m_header = nullptr;
  DxdNode* m_nodes = nullptr;
  DWORD* m_stringIndex = nullptr;
  char* m_pool = nullptr;

 private:
  void MakeEmpty();
  void ReadBlock(std::unique_ptr<BYTE[]> block, size_t size);
  // True when the block is a sound image; `depth` receives its nesting.
  static bool Validate(const BYTE* block, size_t size, DWORD& depth);

  DWORD CountNodes(CDxdTree& tree) const;
  void CollectStrings(CDxdTree& tree);
  void AddString(const std::string& text);
  void BuildStringPool();
  void BuildNodeTable(CDxdTree& tree);

  // The whole file of a read image; null for a built one.
  std::unique_ptr<BYTE[]> m_raw;
  // The separate parts of a built (or empty) image.
  std::unique_ptr<DxdHeader> m_ownHeader;
  std::vector<DxdNode> m_ownNodes;
  std::vector<DWORD> m_ownIndex;
  std::vector<char> m_ownPool;
  DWORD m_depth = 0;
  // String -> number while building.
  std::map<std::string, WORD, std::less<>> m_stringMap;
};

}  // namespace Otpf
