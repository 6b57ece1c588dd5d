#include "pf/description/DxdTree.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/description/DxdImage.h"

namespace Otpf {

namespace {

constexpr std::array kMergeKeywords = {
    std::string_view("*Feature:"),       std::string_view("*Option:"),         std::string_view("*MinMaxSb:"),
    std::string_view("*MinMaxDb:"),      std::string_view("*MinMaxUnicode:"),  std::string_view("*InhibitCharsSb:"),
    std::string_view("*InhibitCharsDb:"),
};

constexpr std::array kBlockKeywords = {
    std::string_view("*Tab:"),     std::string_view("*Dialog:"), std::string_view("*PropSheet:"),
    std::string_view("*PropPage:"), std::string_view("*Menu:"),  std::string_view("*Constraint:"),
    std::string_view("*MenuSeparator:"),
};

template <size_t N>
bool InTable(const std::array<std::string_view, N>& table, const std::string& text) {
  for (std::string_view entry : table) {
    if (entry == text) return true;
  }
  return false;
}

// A source path as Windows compares it: separators unified, "." and ".."
// resolved, letters folded. Two spellings of one file give one key, so an
// include cycle is caught however the includes name the file.
WString SourceKey(const WString& path) {
  std::vector<WString> parts;
  WString part;
  auto flush = [&] {
    // ".." never climbs above a drive or the root, as Windows keeps it there.
    const bool atRoot = parts.size() == 1 && (parts[0].empty() || parts[0].back() == u':');
    if (part == W("..")) {
      if (atRoot) {
        // stays
      } else if (!parts.empty() && parts.back() != W("..")) {
        parts.pop_back();
      } else {
        parts.push_back(part);
      }
    } else if (part != W(".") && !(part.empty() && !parts.empty())) {
      parts.push_back(part);
    }
    part.clear();
  };
  for (WCHAR ch : path) {
    if (ch == u'\\' || ch == u'/') {
      flush();
      continue;
    }
    if (ch >= u'a' && ch <= u'z') ch = static_cast<WCHAR>(ch - u'a' + u'A');
    part.push_back(ch);
  }
  flush();
  WString key;
  for (const WString& p : parts) {
    key += p;
    key.push_back(u'\\');
  }
  return key;
}

std::invalid_argument NotFound(const WString& path) {
  return std::invalid_argument(WideToUtf8(path) + " is not found");
}

// Text sources are bytes of UTF-8 or the ANSI code page. A UTF-16 or UTF-32
// file (with or without its byte-order mark) would otherwise read as a few
// stray words or nothing at all, and load as an empty description.
bool IsWideText(const WString& path) {
  COtFile file;
  if (!file.Open(path.c_str(), COtFile::modeRead)) return false;
  BYTE head[2] = {};
  if (file.Read(head, sizeof head) != sizeof head) return false;
  if ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF)) return true;
  return (head[0] == 0) != (head[1] == 0);
}

// A text source read from memory as a file is read.
class CTextSource : public COtFile {
 public:
  explicit CTextSource(const std::string& text) : m_text(text) {}
  int ReadByte() override { return m_at < m_text.size() ? static_cast<BYTE>(m_text[m_at++]) : -1; }
  DWORD Read(void* buffer, DWORD count) override {
    const size_t n = std::min<size_t>(count, m_text.size() - m_at);
    std::copy_n(m_text.data() + m_at, n, static_cast<char*>(buffer));
    m_at += n;
    return static_cast<DWORD>(n);
  }
  bool IsEof() override { return m_at >= m_text.size(); }
  DWORD GetSize() override { return static_cast<DWORD>(std::min<size_t>(m_text.size(), 0xFFFFFFFF)); }

 private:
  const std::string& m_text;
  size_t m_at = 0;
};

// An error of a source's text, named by its file and line:
// "otlayout.dxdt:42: too many close braces".
std::invalid_argument TextError(const WString& path, int line, const char* text) {
  const size_t slash = path.find_last_of(u'\\');
  const WString name = slash == WString::npos ? path : path.substr(slash + 1);
  return std::invalid_argument(WideToUtf8(name) + ":" + std::to_string(line) + ": " + text);
}

}  // namespace

// --- Tree and sources ---------------------------------------------------------

CDxdTree::CDxdTree() : m_root(std::make_unique<CParseNode>()), m_current(m_root.get()) {
  m_root->m_anchor = m_root.get();
}

CDxdTree::CDxdTree(const WString& path) : CDxdTree() { AddFile(path); }

CDxdTree::~CDxdTree() = default;

void CDxdTree::StartTopLevelSource() {
  m_current = m_root.get();
  m_macros.clear();
  // A source that failed part-way may have left blocks open; the next one
  // starts at the top level all the same.
  m_depth = 0;
}

void CDxdTree::AddFile(const WString& path) {
  StartTopLevelSource();
  if (IsBinaryFile(path)) {
    DxdImage image(path);
    // A source that looks like an image but is none is damaged: it would
    // otherwise add nothing, and its features would be lost in silence.
    if (image.IsEmpty()) throw std::invalid_argument(WideToUtf8(path) + " is not a valid description image");
    ImportImage(image, 0);
  } else {
    ParseFile(path);
  }
}

void CDxdTree::AddText(const std::string& text, const WString& name) {
  StartTopLevelSource();
  m_text = &text;
  m_textName = name;
  struct Forget {
    CDxdTree& tree;
    ~Forget() {
      tree.m_text = nullptr;
      tree.m_textName.clear();
    }
  } forget{*this};
  ParseFile(name);
}

CParseNode* CDxdTree::GetRoot(CParseNode** root) {
  if (root != nullptr) *root = m_root.get();
  return m_root.get();
}

bool CDxdTree::Traverse(const CParseNode* node, int level) {
  // Depth-first over every list, with an explicit stack so that nesting
  // depth costs no machine stack.
  std::vector<std::pair<const CParseNode*, int>> pending;
  pending.emplace_back(node != nullptr ? node : m_root.get(), level);
  while (!pending.empty()) {
    auto [current, depth] = pending.back();
    pending.pop_back();
    for (const CParseNode* n = current; n != nullptr; n = n->GetNextSibling()) {
      if (n->GetFirstChild() != nullptr) pending.emplace_back(n->GetFirstChild(), depth + 1);
    }
  }
  return true;
}

bool CDxdTree::IsBinaryFile(const WString& path) {
  if (GetFileSizeOfPath(path.c_str()) < DxdImage::kHeaderSize + 1) return false;
  COtFile file;
  if (!file.Open(path.c_str(), COtFile::modeRead)) throw NotFound(path);
  BYTE head[DxdImage::kHeaderSize] = {};
  const DWORD got = file.Read(head, sizeof head);
  return got == sizeof head && head[0] == 0 && head[1] == 0;
}

bool CDxdTree::OpenSource(const WString& path) {
  std::unique_ptr<COtFile> file;
  if (IsTextInMemory(path)) {
    file = std::make_unique<CTextSource>(*m_text);
  } else {
    file = std::make_unique<COtFile>();
    if (!file->Open(path.c_str(), COtFile::modeRead)) return false;
  }
  m_source = std::move(file);
  m_heldChar = -1;
  m_sourceEnded = false;
  m_line = 1;
  m_afterCr = false;
  return true;
}

void CDxdTree::CloseSource() {
  m_source.reset();
  m_heldChar = -1;
  m_sourceEnded = false;
}

int CDxdTree::GetChar() {
  if (m_heldChar >= 0) {
    const int ch = m_heldChar;
    m_heldChar = -1;
    return ch;
  }
  if (!m_source || m_sourceEnded) return -1;
  const int ch = m_source->ReadByte();
  if (ch < 0) m_sourceEnded = true;
  if (ch == '\r' || (ch == '\n' && !m_afterCr)) ++m_line;
  m_afterCr = ch == '\r';
  return ch;
}

int CDxdTree::UngetChar(int ch) {
  if (m_heldChar >= 0) return -1;
  m_heldChar = ch < 0 ? -1 : (ch & 0xFF);
  return ch;
}

bool CDxdTree::IsEndOfSource() {
  if (m_heldChar >= 0) return false;
  return !m_source || m_sourceEnded || m_source->IsEof();
}

void CDxdTree::GetDirectoryOf(WString& out, const WString& path) const {
  const size_t slash = path.rfind(u'\\');
  out = slash == WString::npos ? WString() : path.substr(0, slash + 1);
}

// --- Tokenizer ------------------------------------------------------------------

CDxdTree::CharClass CDxdTree::GetCharClass(int ch) const {
  switch (ch) {
    case '"': return CharClass::Quote;
    case '(': return CharClass::OpenParen;
    case ')': return CharClass::CloseParen;
    case '{': return CharClass::OpenBrace;
    case '}': return CharClass::CloseBrace;
    case ' ':
    case '\t': return CharClass::Blank;
    case '\r':
    case '\n': return CharClass::LineEnd;
    case '%': return CharClass::Percent;
    default: return CharClass::Other;
  }
}

CDxdTree::ParseState CDxdTree::OnBlankChar(int ch) {
  std::string& token = m_tokens[m_tokenCount];
  switch (GetCharClass(ch)) {
    case CharClass::Quote:
      return ParseState::Quoted;
    case CharClass::OpenParen:
      AppendChar(token, ch);
      m_parenDepth = 1;
      return ParseState::Paren;
    case CharClass::OpenBrace:
    case CharClass::CloseBrace:
      if (m_tokenCount == 0) {
        AppendChar(token, ch);
      } else {
        UngetChar(ch);
      }
      return ParseState::End;
    case CharClass::Blank:
    case CharClass::LineEnd:
      return ParseState::Blank;
    case CharClass::CloseParen:
    case CharClass::Percent:
    case CharClass::Other:
      AppendChar(token, ch);
      return ParseState::Word;
  }
  return ParseState::Blank;
}

CDxdTree::ParseState CDxdTree::OnWordChar(int ch) {
  std::string& token = m_tokens[m_tokenCount];
  switch (GetCharClass(ch)) {
    case CharClass::Quote:
      CompleteToken();
      // After the third token the rest of the line is dropped; a quote there
      // must not open a token that would run past the line end.
      return m_tokenCount < 3 ? ParseState::Quoted : ParseState::Blank;
    case CharClass::OpenParen:
      AppendChar(token, ch);
      m_parenDepth = 1;
      return ParseState::Paren;
    case CharClass::OpenBrace:
    case CharClass::CloseBrace:
      UngetChar(ch);
      return ParseState::End;
    case CharClass::Blank:
    case CharClass::LineEnd:
      CompleteToken();
      return ParseState::Blank;
    case CharClass::CloseParen:
    case CharClass::Percent:
    case CharClass::Other:
      AppendChar(token, ch);
      return ParseState::Word;
  }
  return ParseState::Word;
}

CDxdTree::ParseState CDxdTree::OnParenChar(int ch) {
  std::string& token = m_tokens[m_tokenCount];
  switch (GetCharClass(ch)) {
    case CharClass::Blank:
      return ParseState::Paren;
    case CharClass::OpenParen:
      AppendChar(token, ch);
      ++m_parenDepth;
      return ParseState::Paren;
    case CharClass::CloseParen:
      AppendChar(token, ch);
      if (--m_parenDepth <= 0) {
        m_parenDepth = 0;
        CompleteToken();
        return ParseState::Blank;
      }
      return ParseState::Paren;
    default:
      AppendChar(token, ch);
      return ParseState::Paren;
  }
}

CDxdTree::ParseState CDxdTree::OnQuotedChar(int ch) {
  std::string& token = m_tokens[m_tokenCount];
  const CharClass cls = GetCharClass(ch);
  if ((cls == CharClass::Quote || cls == CharClass::Percent) && !m_escape) {
    if (cls == CharClass::Percent) {
      m_escape = true;
      return ParseState::Quoted;
    }
    CompleteToken();
    return ParseState::Blank;
  }
  AppendChar(token, ch);
  m_escape = false;
  return ParseState::Quoted;
}

CDxdTree::ParseState CDxdTree::Dispatch(ParseState state, int ch) {
  switch (state) {
    case ParseState::Blank: return OnBlankChar(ch);
    case ParseState::Word: return OnWordChar(ch);
    case ParseState::Paren: return OnParenChar(ch);
    case ParseState::Quoted: return OnQuotedChar(ch);
    case ParseState::End: break;
  }
  return ParseState::End;
}

int CDxdTree::SkipComment(int ch, ParseState state) {
  if (state == ParseState::Quoted || (ch != '*' && ch != '/')) return ch;
  const int next = GetChar();
  if ((ch == '*' && next == '%') || (ch == '/' && next == '/')) {
    int skipped = GetChar();
    while (skipped >= 0 && skipped != '\r' && skipped != '\n') skipped = GetChar();
    return skipped;
  }
  UngetChar(next);
  return ch;
}

bool CDxdTree::ReadStatement() {
  for (std::string& token : m_tokens) token.clear();
  m_tokenCount = 0;
  m_parenDepth = 0;
  // A source that ended inside a quote must not leave an escape pending for
  // the next statement (the includer's, after an include).
  m_escape = false;
  ParseState state = ParseState::Blank;
  if (IsEndOfSource()) return false;
  for (;;) {
    const int ch = SkipComment(GetChar(), state);
    if (ch < 0) break;
    if (state != ParseState::Quoted && GetCharClass(ch) == CharClass::LineEnd) break;
    if (m_tokenCount < 3) {
      state = Dispatch(state, ch);
      if (state == ParseState::End) break;
    }
    if (IsEndOfSource()) break;
  }
  return true;
}

bool CDxdTree::IsIncludeKeyword(const std::string& token) const {
  const std::string upper = ToUpperAscii(token);
  return upper == "*INCLUDE:" || upper == "#INCLUDE";
}

bool CDxdTree::IsDefineKeyword(const std::string& token) const { return ToUpperAscii(token) == "#DEFINE"; }

bool CDxdTree::IsMergeKeyword(const std::string& keyword) const { return InTable(kMergeKeywords, keyword); }

bool CDxdTree::IsBlockKeyword(const std::string& keyword) const { return InTable(kBlockKeywords, keyword); }

// --- Macros -----------------------------------------------------------------------

void CDxdTree::SplitDotted(const std::string& value, std::vector<std::string>& parts) const {
  parts.clear();
  size_t start = 0;
  for (;;) {
    const size_t dot = value.find('.', start);
    if (dot == std::string::npos) {
      parts.push_back(value.substr(start));
      return;
    }
    parts.push_back(value.substr(start, dot - start));
    start = dot + 1;
  }
}

bool CDxdTree::IsWholePart(const std::string& value, size_t position, size_t length) const {
  if (position > value.size() || length > value.size() - position) return false;
  const bool startsPart = position == 0 || value[position - 1] == '.';
  const bool endsPart = position + length == value.size() || value[position + length] == '.';
  return startsPart && endsPart;
}

void CDxdTree::ExpandMacros(std::string& out, const std::string& value) const {
  if (m_macros.empty()) {
    out = value;
    return;
  }
  std::vector<std::string> parts;
  SplitDotted(value, parts);
  out.clear();
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.push_back('.');
    const auto macro = m_macros.find(parts[i]);
    out += macro != m_macros.end() ? macro->second : parts[i];
  }
}

// --- Parsing ------------------------------------------------------------------------

void CDxdTree::ParseFile(const WString& path) {
  const WString key = SourceKey(path);
  for (const WString& open : m_openPaths) {
    if (open == key) throw std::invalid_argument(WideToUtf8(path) + " is included recursively");
  }
  if (!IsTextInMemory(path) && IsWideText(path)) {
    throw std::invalid_argument(WideToUtf8(path) +
                                " is UTF-16 (or other wide) text; a description is UTF-8 or ANSI text");
  }
  if (!OpenSource(path)) throw NotFound(path);
  m_sourceEnded = false;

  // Closes this source and forgets its path however the parse ends.
  struct SourceGuard {
    CDxdTree& tree;
    ~SourceGuard() {
      tree.m_openPaths.pop_back();
      tree.CloseSource();
    }
  };
  m_openPaths.push_back(key);
  SourceGuard sourceGuard{*this};

  std::string expanded;
  std::vector<int> opened;  // lines of the blocks this source opened
  while (ReadStatement()) {
    const std::string& first = m_tokens[0];
    if (IsIncludeKeyword(first)) {
      WString included;
      GetDirectoryOf(included, path);
      included += Utf8ToWide(m_tokens[1]);

      // Put this source aside while the include is read; it comes back (and
      // is closed by the guard above) whether or not the include throws.
      struct PutAside {
        CDxdTree& tree;
        std::unique_ptr<COtFile> source;
        int held;
        bool ended;
        int line;
        bool afterCr;
        ~PutAside() {
          tree.m_source = std::move(source);
          tree.m_heldChar = held;
          tree.m_sourceEnded = ended;
          tree.m_line = line;
          tree.m_afterCr = afterCr;
        }
      };
      PutAside aside{*this, std::move(m_source), m_heldChar, m_sourceEnded, m_line, m_afterCr};
      m_heldChar = -1;
      m_sourceEnded = false;
      ParseFile(included);
    } else if (IsDefineKeyword(first)) {
      m_macros.try_emplace(m_tokens[1], m_tokens[2]);
    } else if (IsKeyword(first)) {
      ExpandMacros(expanded, m_tokens[1]);
      AddStatement(first, expanded);
    } else if (IsOpenBrace(first)) {
      EnterBlock();
      opened.push_back(m_line);
    } else if (IsCloseBrace(first)) {
      if (!LeaveBlock()) throw TextError(path, m_line, "too many close braces");
      if (!opened.empty()) opened.pop_back();
    }
  }
  // Named by the brace left open, or by the end when it is the includer's.
  if (m_depth > 0) throw TextError(path, opened.empty() ? m_line : opened.back(), "lack of close brace");
}

void CDxdTree::ImportImage(const DxdImage& image, DWORD start) {
  const DWORD count = image.GetNodeCount();
  if (count == 0) return;
  // The child lists are entered with an explicit stack of return positions,
  // so a deeply nested image costs no machine stack.
  std::vector<DWORD> returns;
  DWORD position = start == 0 ? 1 : start;
  for (;;) {
    const bool atEnd = position >= count || image.m_nodes[position].keyword == 0;
    if (atEnd) {
      if (returns.empty()) break;
      LeaveBlock();
      position = returns.back();
      returns.pop_back();
      continue;
    }
    const DxdNode& node = image.m_nodes[position];
    AddStatement(image.GetString(node.keyword), image.GetString(node.value));
    if (node.firstChild != 0 && node.firstChild < count) {
      EnterBlock();
      returns.push_back(position + 1);
      position = node.firstChild;
      continue;
    }
    ++position;
  }
}

// --- Merging ----------------------------------------------------------------------

namespace {

std::string StatementKey(const std::string& keyword, const std::string& value) {
  std::string key;
  key.reserve(keyword.size() + 1 + value.size());
  return key.append(keyword).append(1, '\n').append(value);
}

}  // namespace

CParseListIndex& CDxdTree::IndexOf(CParseNode* anchor) {
  if (!anchor->m_index) anchor->m_index = std::make_unique<CParseListIndex>();
  return *anchor->m_index;
}

bool CDxdTree::FindInList(const CParseListIndex::Positions* positions) {
  // The nearest match from the current node back to the start of the list,
  // else the first one after it. The anchor is no statement and never
  // matches.
  if (m_current == nullptr || positions == nullptr || positions->empty()) return false;
  auto after = positions->upper_bound(m_current->m_position);
  m_current = after != positions->begin() ? std::prev(after)->second : after->second;
  return true;
}

bool CDxdTree::FindSibling(const std::string& keyword, const std::string& value) {
  if (m_current == nullptr || m_current->m_anchor == nullptr) return false;
  const CParseListIndex& index = IndexOf(m_current->m_anchor);
  const auto found = index.byStatement.find(StatementKey(keyword, value));
  return FindInList(found == index.byStatement.end() ? nullptr : &found->second);
}

bool CDxdTree::FindSiblingByKeyword(const std::string& keyword) {
  if (m_current == nullptr || m_current->m_anchor == nullptr) return false;
  const CParseListIndex& index = IndexOf(m_current->m_anchor);
  const auto found = index.byKeyword.find(keyword);
  return FindInList(found == index.byKeyword.end() ? nullptr : &found->second);
}

void CDxdTree::AddStatement(const std::string& keyword, const std::string& value) {
  if (IsMergeKeyword(keyword)) {
    if (FindSibling(keyword, value)) return;
  } else if (FindSiblingByKeyword(keyword)) {
    if (m_current->m_firstChild == nullptr && !IsBlockKeyword(keyword)) {
      SetValue(value);
      return;
    }
    if (FindSibling(keyword, value)) {
      delete m_current->m_firstChild;  // the anchor's destructor unlinks it
      return;
    }
  }
  AppendSibling();
  SetStatement(keyword, value);
}

CParseNode* CDxdTree::AppendSibling() {
  if (m_current == nullptr || m_current->m_anchor == nullptr) return nullptr;
  CParseListIndex& index = IndexOf(m_current->m_anchor);
  CParseNode* last = index.last != nullptr ? index.last : m_current->m_anchor;
  // Nodes are owned by their list (the first node deletes the rest).
  auto* node = new CParseNode;
  node->m_prevSibling = last;
  node->m_anchor = last->m_anchor;
  node->m_position = last->m_position + 1;
  last->m_nextSibling = node;
  index.last = node;
  m_current = node;
  return last;
}

void CDxdTree::SetStatement(const std::string& keyword, const std::string& value) {
  if (m_current == nullptr) return;
  CParseListIndex& index = IndexOf(m_current->m_anchor);
  if (!m_current->m_keyword.empty()) {
    index.byKeyword[m_current->m_keyword].erase(m_current->m_position);
    index.byStatement[StatementKey(m_current->m_keyword, m_current->m_value)].erase(m_current->m_position);
  }
  m_current->m_keyword = keyword;
  m_current->m_value = value;
  index.byKeyword[keyword].emplace(m_current->m_position, m_current);
  index.byStatement[StatementKey(keyword, value)].emplace(m_current->m_position, m_current);
}

void CDxdTree::SetValue(const std::string& value) {
  if (m_current == nullptr) return;
  CParseListIndex& index = IndexOf(m_current->m_anchor);
  index.byStatement[StatementKey(m_current->m_keyword, m_current->m_value)].erase(m_current->m_position);
  m_current->m_value = value;
  index.byStatement[StatementKey(m_current->m_keyword, value)].emplace(m_current->m_position, m_current);
}

CParseNode* CDxdTree::EnterBlock() {
  CParseNode* former = m_current;
  if (m_current->m_firstChild != nullptr) {
    CParseNode* anchor = m_current->m_firstChild;
    const CParseListIndex& index = IndexOf(anchor);
    m_current = index.last != nullptr ? index.last : anchor;
  } else {
    auto* anchor = new CParseNode;  // owned by its parent through m_firstChild
    anchor->m_parent = m_current;
    anchor->m_anchor = anchor;
    m_current->m_firstChild = anchor;
    m_current = anchor;
  }
  ++m_depth;
  return former;
}

bool CDxdTree::LeaveBlock() {
  if (m_depth <= 0) return false;
  const CParseNode* first = m_current->m_anchor;
  if (first != nullptr && first->m_parent != nullptr) m_current = first->m_parent;
  --m_depth;
  return true;
}

// --- Text form --------------------------------------------------------------------------

namespace {

// True when `text` reads back unquoted as one word: no blank, quote, brace,
// parenthesis or line end, and no comment opener.
bool IsBareWord(const std::string& text) {
  if (text.empty()) return false;
  for (char ch : text) {
    switch (ch) {
      case '"': case '(': case '{': case '}': case ' ': case '\t': case '\r': case '\n': case '\0':
        return false;
      default:
        break;
    }
  }
  return text.find("*%") == std::string::npos && text.find("//") == std::string::npos;
}

void AppendQuoted(std::string& out, const std::string& text) {
  if (IsBareWord(text)) {
    out += text;
    return;
  }
  out.push_back('"');
  for (char ch : text) {
    if (ch == '"' || ch == '%') out.push_back('%');
    out.push_back(ch);
  }
  out.push_back('"');
}

// Blocks are indented two blanks a level up to this depth; deeper lines carry
// their depth as a number instead, so the text stays linear in the tree's
// size however deep it nests.
constexpr size_t kMaxIndentDepth = 32;

void AppendIndent(std::string& out, size_t depth) {
  out.append(2 * std::min(depth, kMaxIndentDepth), ' ');
  if (depth > kMaxIndentDepth) out += "[" + std::to_string(depth) + "] ";
}

}  // namespace

std::string FormatParseTree(const CParseNode* anchor) {
  std::string out;
  if (anchor == nullptr) return out;
  // Each entry: the next node to write in a list and that list's depth.
  std::vector<std::pair<const CParseNode*, size_t>> pending;
  pending.emplace_back(anchor->GetNextSibling(), 0);
  while (!pending.empty()) {
    auto& [node, depth] = pending.back();
    if (node == nullptr) {
      pending.pop_back();
      if (!pending.empty()) {
        AppendIndent(out, pending.back().second);
        out += "}\n";
      }
      continue;
    }
    const CParseNode* current = node;
    const size_t level = depth;
    node = node->GetNextSibling();
    AppendIndent(out, level);
    AppendQuoted(out, current->GetKeyword());
    out.push_back(' ');
    AppendQuoted(out, current->GetValue());
    if (current->GetFirstChild() != nullptr) {
      out += " {\n";
      pending.emplace_back(current->GetFirstChild()->GetNextSibling(), level + 1);
    } else {
      out.push_back('\n');
    }
  }
  return out;
}

}  // namespace Otpf
