#include "pf/description/DxdImage.h"

#include <cstring>
#include <deque>
#include <stdexcept>
#include <utility>

#include "pf/common/OtFile.h"
#include "pf/description/DxdTree.h"

namespace Otpf {

namespace {

constexpr DWORD kNodeSize = sizeof(DxdNode);

// The image stores zero-terminated strings: a zero byte inside a keyword or
// value ends it there.
std::string_view ImageText(const std::string& text) {
  return std::string_view(text.c_str(), std::char_traits<char>::length(text.c_str()));
}

// The statements of a list follow its anchor.
const CParseNode* FirstStatement(const CParseNode* anchor) {
  return anchor != nullptr ? anchor->GetNextSibling() : nullptr;
}

}  // namespace

SHORT DxdImage::Hash(std::string_view text) {
  // h = h * 137 + (signed) ch over 16 bits. Worked in 32 bits and cut at the
  // end (the same value modulo 2^16), four characters a step: every look-up
  // by keyword hashes its keyword.
  const auto at = [&text](size_t i) { return static_cast<UINT32>(static_cast<INT32>(static_cast<signed char>(text[i]))); };
  constexpr UINT32 k1 = 137u;
  constexpr UINT32 k2 = k1 * k1;
  constexpr UINT32 k3 = k2 * k1;
  constexpr UINT32 k4 = k3 * k1;
  UINT32 h = 0;
  size_t i = 0;
  for (; i + 4 <= text.size(); i += 4) h = h * k4 + at(i) * k3 + at(i + 1) * k2 + at(i + 2) * k1 + at(i + 3);
  for (; i < text.size(); ++i) h = h * k1 + at(i);
  return static_cast<SHORT>(static_cast<WORD>(h));
}

// --- Building -----------------------------------------------------------------

DxdImage::DxdImage(CDxdTree& tree) {
  m_ownHeader = std::make_unique<DxdHeader>();
  m_header = m_ownHeader.get();
  std::memset(m_header, 0, sizeof(DxdHeader));
  std::memcpy(m_header->magic, "BDXD", 4);
  m_header->version = kVersion;
  m_header->headerSize = kHeaderSize;

  const DWORD count = CountNodes(tree);
  m_header->nodeCount = count;
  m_ownNodes.assign(count, DxdNode{});
  m_nodes = m_ownNodes.data();
  m_nodes[0].firstChild = count;

  CollectStrings(tree);
  BuildStringPool();
  BuildNodeTable(tree);

  const uint64_t indexOffset = uint64_t{kHeaderSize} + uint64_t{count} * kNodeSize;
  const uint64_t poolOffset = indexOffset + uint64_t{m_header->stringCount} * 4;
  const uint64_t total = poolOffset + m_header->poolSize;
  if (total > 0xFFFFFFFFu) throw std::invalid_argument("the description is too large for an image");
  m_header->nodeTableOffset = kHeaderSize;
  m_header->stringIndexOffset = static_cast<DWORD>(indexOffset);
  m_header->poolOffset = static_cast<DWORD>(poolOffset);
  m_header->totalSize = static_cast<DWORD>(total);
  m_stringMap.clear();
}

DWORD DxdImage::CountNodes(CDxdTree& tree) const {
  // Node 0, then every list: its statements and its end mark.
  uint64_t count = 1;
  std::vector<const CParseNode*> lists{tree.GetRoot()};
  while (!lists.empty()) {
    const CParseNode* anchor = lists.back();
    lists.pop_back();
    ++count;
    for (const CParseNode* n = FirstStatement(anchor); n != nullptr; n = n->GetNextSibling()) {
      ++count;
      if (n->GetFirstChild() != nullptr) lists.push_back(n->GetFirstChild());
    }
  }
  if (count > 0xFFFFFFFFu / kNodeSize) throw std::invalid_argument("the description is too large for an image");
  return static_cast<DWORD>(count);
}

void DxdImage::AddString(const std::string& text) {
  const std::string_view stored = ImageText(text);
  // Most strings repeat: look up without making a copy first.
  if (m_stringMap.find(stored) == m_stringMap.end()) m_stringMap.emplace(std::string(stored), WORD{0});
}

void DxdImage::CollectStrings(CDxdTree& tree) {
  std::vector<const CParseNode*> lists{tree.GetRoot()};
  while (!lists.empty()) {
    const CParseNode* anchor = lists.back();
    lists.pop_back();
    for (const CParseNode* n = FirstStatement(anchor); n != nullptr; n = n->GetNextSibling()) {
      AddString(n->GetKeyword());
      AddString(n->GetValue());
      if (n->GetFirstChild() != nullptr) lists.push_back(n->GetFirstChild());
    }
  }
  // String numbers are 16 bits and the count (strings + 1) is too: more
  // strings would wrap the numbers and write a corrupt image.
  if (m_stringMap.size() > kMaxStrings) {
    throw std::invalid_argument("the description holds more than 65534 distinct strings");
  }
}

void DxdImage::BuildStringPool() {
  uint64_t poolSize = 0;
  WORD number = 0;
  for (auto& [text, n] : m_stringMap) {
    n = ++number;
    poolSize += text.size() + 1;
  }
  if (poolSize > 0xFFFFFFFFu) throw std::invalid_argument("the description is too large for an image");
  m_header->stringCount = static_cast<WORD>(number + 1);
  m_header->poolSize = static_cast<DWORD>(poolSize);

  m_ownIndex.assign(m_header->stringCount, 0);
  m_ownPool.assign(static_cast<size_t>(poolSize), '\0');
  m_stringIndex = m_ownIndex.data();
  m_pool = m_ownPool.empty() ? nullptr : m_ownPool.data();
  m_stringIndex[0] = m_header->stringCount;
  DWORD offset = 0;
  for (const auto& [text, n] : m_stringMap) {
    m_stringIndex[n] = offset;
    std::memcpy(m_ownPool.data() + offset, text.data(), text.size());
    offset += static_cast<DWORD>(text.size() + 1);
  }
}

void DxdImage::BuildNodeTable(CDxdTree& tree) {
  auto numberOf = [this](const std::string& text) { return m_stringMap.find(ImageText(text))->second; };
  // Breadth-first: (parent node index, anchor of the list, depth of its
  // statements).
  struct Pending {
    DWORD parent;
    const CParseNode* anchor;
    DWORD depth;
  };
  std::deque<Pending> queue;
  queue.push_back({0, tree.GetRoot(), 1});
  DWORD next = 1;
  m_depth = 0;
  while (!queue.empty()) {
    const auto [parent, anchor, depth] = queue.front();
    queue.pop_front();
    m_nodes[parent].firstChild = next;
    if (FirstStatement(anchor) != nullptr && depth > m_depth) m_depth = depth;
    for (const CParseNode* n = FirstStatement(anchor); n != nullptr; n = n->GetNextSibling()) {
      DxdNode& node = m_nodes[next];
      node.keyword = numberOf(n->GetKeyword());
      node.value = numberOf(n->GetValue());
      node.keywordHash = Hash(ImageText(n->GetKeyword()));
      node.valueHash = Hash(ImageText(n->GetValue()));
      node.firstChild = 0;
      if (n->GetFirstChild() != nullptr) queue.push_back({next, n->GetFirstChild(), depth + 1});
      ++next;
    }
    m_nodes[next] = DxdNode{};
    ++next;
  }
  m_nodes[0].firstChild = next;
}

// --- Reading --------------------------------------------------------------------

DxdImage::DxdImage(const WString& path) {
  const DWORD size = GetFileSizeOfPath(path.c_str());
  if (size <= kHeaderSize) {
    MakeEmpty();
    return;
  }
  COtFile file;
  if (!file.Open(path.c_str(), COtFile::modeRead)) {
    MakeEmpty();
    return;
  }
  auto block = std::make_unique<BYTE[]>(size);
  if (file.Read(block.get(), size) != size) {
    MakeEmpty();
    return;
  }
  ReadBlock(std::move(block), size);
}

DxdImage::DxdImage(const BYTE* data, size_t size) {
  if (data == nullptr || size <= kHeaderSize || size > 0xFFFFFFFFu) {
    MakeEmpty();
    return;
  }
  auto block = std::make_unique<BYTE[]>(size);
  std::memcpy(block.get(), data, size);
  ReadBlock(std::move(block), size);
}

DxdImage::DxdImage(std::unique_ptr<BYTE[]> block, size_t size) {
  if (!block || size <= kHeaderSize || size > 0xFFFFFFFFu) {
    MakeEmpty();
    return;
  }
  ReadBlock(std::move(block), size);
}

DxdImage::~DxdImage() = default;

void DxdImage::Delete(DxdImage* image) { delete image; }

void DxdImage::MakeEmpty() {
  m_raw.reset();
  m_depth = 0;
  m_ownHeader = std::make_unique<DxdHeader>();
  m_header = m_ownHeader.get();
  std::memset(m_header, 0, sizeof(DxdHeader));
  m_header->stamp = 0xFFFFFFFFu;
  m_header->totalSize = kHeaderSize;
  m_nodes = nullptr;
  m_stringIndex = nullptr;
  m_pool = nullptr;
}

void DxdImage::ReadBlock(std::unique_ptr<BYTE[]> block, size_t size) {
  if (!Validate(block.get(), size, m_depth)) {
    MakeEmpty();
    return;
  }
  m_raw = std::move(block);
  m_header = reinterpret_cast<DxdHeader*>(m_raw.get());
  m_nodes = reinterpret_cast<DxdNode*>(m_raw.get() + m_header->nodeTableOffset);
  m_stringIndex = reinterpret_cast<DWORD*>(m_raw.get() + m_header->stringIndexOffset);
  m_pool = reinterpret_cast<char*>(m_raw.get() + m_header->poolOffset);
}

bool DxdImage::Validate(const BYTE* block, size_t size, DWORD& depth) {
  depth = 0;
  // An image is outside input (a cache file can be planted or damaged), and
  // its readers index it without checks: everything they will touch is
  // proved here, before the image is accepted.
  if (size <= kHeaderSize || size > 0xFFFFFFFFu) return false;
  DxdHeader header;
  std::memcpy(&header, block, sizeof header);

  // The parts follow each other without gaps and end at the end of the file.
  if (header.headerSize != kHeaderSize || header.nodeTableOffset != header.headerSize) return false;
  const uint64_t indexOffset = uint64_t{header.nodeTableOffset} + uint64_t{header.nodeCount} * kNodeSize;
  const uint64_t poolOffset = indexOffset + uint64_t{header.stringCount} * 4;
  if (header.stringIndexOffset != indexOffset || header.poolOffset != poolOffset) return false;
  if (uint64_t{header.totalSize} != poolOffset + header.poolSize || header.totalSize != size) return false;
  if (header.nodeCount < 2 || header.stringCount < 1) return false;

  const auto* nodes = reinterpret_cast<const DxdNode*>(block + header.nodeTableOffset);
  const auto* index = reinterpret_cast<const DWORD*>(block + header.stringIndexOffset);
  const auto* pool = reinterpret_cast<const char*>(block + header.poolOffset);
  const DWORD nodeCount = header.nodeCount;
  const DWORD stringCount = header.stringCount;

  // String index and pool: the strings follow each other without gaps, each
  // ending in its zero byte, the last at the end of the pool, in strictly
  // ascending byte order, as the builder lays them out. Each string's hash
  // is taken on the way, for the nodes below. Together with the nodes'
  // hashes this leaves no byte whose change could go unseen: a changed
  // string breaks the order or its nodes' hashes, a changed number names a
  // string of another hash.
  if (index[0] != stringCount) return false;
  std::vector<SHORT> hashes(stringCount, 0);
  DWORD offset = 0;
  std::string_view previous;
  for (DWORD i = 1; i < stringCount; ++i) {
    if (index[i] != offset || offset >= header.poolSize) return false;
    const void* end = std::memchr(pool + offset, 0, header.poolSize - offset);
    if (end == nullptr) return false;
    const std::string_view text(pool + offset, static_cast<size_t>(static_cast<const char*>(end) - (pool + offset)));
    if (i > 1 && !(previous < text)) return false;
    hashes[i] = Hash(text);
    previous = text;
    offset += static_cast<DWORD>(text.size()) + 1;
  }
  if (offset != header.poolSize) return false;

  // Node 0 is no statement; it holds the node count.
  const DxdNode& zero = nodes[0];
  if (zero.keyword != 0 || zero.value != 0 || zero.keywordHash != 0 || zero.valueHash != 0 ||
      zero.firstChild != nodeCount) {
    return false;
  }

  // The lists form one tree from the top level at node 1: every list ends
  // with its end mark inside the table, every node belongs to exactly one
  // list, and every list is reached from exactly one node. A list shared or
  // reached again would make the readers' walks loop or multiply.
  std::vector<bool> seen(nodeCount, false);
  seen[0] = true;
  // (first node of a list, depth of its statements)
  std::vector<std::pair<DWORD, DWORD>> lists{{1, 1}};
  seen[1] = false;
  DWORD visited = 1;
  while (!lists.empty()) {
    auto [i, level] = lists.back();
    lists.pop_back();
    if (nodes[i].keyword != 0 && level > depth) depth = level;  // i is inside the table
    for (;; ++i) {
      if (i >= nodeCount || seen[i]) return false;
      seen[i] = true;
      ++visited;
      const DxdNode& node = nodes[i];
      if (node.keyword == 0) {
        if (node.value != 0 || node.keywordHash != 0 || node.valueHash != 0 || node.firstChild != 0) return false;
        break;
      }
      if (node.keyword >= stringCount || node.value == 0 || node.value >= stringCount) return false;
      if (node.keywordHash != hashes[node.keyword] || node.valueHash != hashes[node.value]) return false;
      if (node.firstChild != 0) {
        if (node.firstChild >= nodeCount || seen[node.firstChild]) return false;
        lists.push_back({node.firstChild, level + 1});
      }
    }
  }
  return visited == nodeCount;
}

// --- Access -----------------------------------------------------------------------

const char* DxdImage::GetString(WORD n) const {
  if (m_stringIndex == nullptr || n == 0 || n >= m_header->stringCount) return "";
  return m_pool + m_stringIndex[n];
}

std::vector<BYTE> DxdImage::GetBytes() const {
  std::vector<BYTE> bytes(m_header->totalSize);
  if (m_raw) {
    std::memcpy(bytes.data(), m_raw.get(), bytes.size());
    return bytes;
  }
  BYTE* out = bytes.data();
  std::memcpy(out, m_header, kHeaderSize);
  if (m_nodes == nullptr) return bytes;
  out += kHeaderSize;
  std::memcpy(out, m_nodes, size_t{m_header->nodeCount} * kNodeSize);
  out += size_t{m_header->nodeCount} * kNodeSize;
  std::memcpy(out, m_stringIndex, size_t{m_header->stringCount} * 4);
  out += size_t{m_header->stringCount} * 4;
  if (m_header->poolSize != 0) std::memcpy(out, m_pool, m_header->poolSize);
  return bytes;
}

bool DxdImage::Write(COtFile& file) const {
  const std::vector<BYTE> bytes = GetBytes();
  return file.Write(bytes.data(), static_cast<DWORD>(bytes.size())) == bytes.size();
}

}  // namespace Otpf
