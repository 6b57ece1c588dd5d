#pragma once
// The parse tree of the device description: reads text sources and binary
// images into one tree of CParseNode objects and merges the statements that
// several sources give for the same thing. The loader builds one tree, has
// it flattened into an image (DxdImage) and discards it.
//
// Errors are std::invalid_argument with the messages "<path> is not found",
// "too many close braces", "lack of close brace", and "<path> is included
// recursively" for include cycles.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/common/OtFile.h"
#include "pf/description/ParseNode.h"

namespace Otpf {

class DxdImage;

class CDxdTree {
 public:
  // Creates the root and adds the first source (text or image).
  explicit CDxdTree(const WString& path);
  virtual ~CDxdTree();
  CDxdTree(const CDxdTree&) = delete;
  CDxdTree& operator=(const CDxdTree&) = delete;

  // Adds a further source at the top level: its merge keywords reopen the
  // nodes of earlier sources. Macros hold only within one source and its
  // includes.
  void AddFile(const WString& path);
  // Adds a text source held in memory as AddFile adds a file; `name` names
  // it in errors and its folder is where its includes are found.
  void AddText(const std::string& text, const WString& name);

  // The anchor of the top-level list; also written to `root` when given.
  virtual CParseNode* GetRoot(CParseNode** root = nullptr);
  // Walks every list depth-first without touching the nodes.
  virtual bool Traverse(const CParseNode* node, int level);
  // Parses a text source at the current node.
  virtual void ParseFile(const WString& path);
  // Adds the statements of one list of an image (0: the top level) and of
  // its child lists.
  virtual void ImportImage(const DxdImage& image, DWORD start);
  // Merges one statement into the current list.
  virtual void AddStatement(const std::string& keyword, const std::string& value);
  virtual bool IsBinaryFile(const WString& path);
  virtual int GetDepth() const { return m_depth; }
  virtual bool LeaveBlock();
  virtual CParseNode* EnterBlock();

 protected:
  // Tokenizer states; End is what a handler answers when the statement ends.
  enum class ParseState { Blank, Word, Paren, Quoted, End };
  enum class CharClass { Quote, OpenParen, CloseParen, OpenBrace, CloseBrace, Blank, LineEnd, Percent, Other };

  // A tree without a first source, for doubles that supply their own
  // sources (OpenSource, IsBinaryFile) and then call AddFile.
  CDxdTree();

  virtual CParseNode* AppendSibling();
  virtual void SetStatement(const std::string& keyword, const std::string& value);
  virtual void SetValue(const std::string& value);
  virtual bool FindSibling(const std::string& keyword, const std::string& value);
  virtual bool FindSiblingByKeyword(const std::string& keyword);
  virtual bool IsMergeKeyword(const std::string& keyword) const;
  virtual bool IsBlockKeyword(const std::string& keyword) const;
  virtual bool IsOpenBrace(const std::string& token) const { return token == "{"; }
  virtual bool IsCloseBrace(const std::string& token) const { return token == "}"; }
  virtual bool IsKeyword(const std::string& token) const { return !token.empty() && token.back() == ':'; }
  virtual bool ReadStatement();
  virtual int SkipComment(int ch, ParseState state);
  virtual bool IsIncludeKeyword(const std::string& token) const;
  virtual bool IsDefineKeyword(const std::string& token) const;
  virtual void ExpandMacros(std::string& out, const std::string& value) const;
  virtual bool IsWholePart(const std::string& value, size_t position, size_t length) const;
  virtual void SplitDotted(const std::string& value, std::vector<std::string>& parts) const;
  virtual bool OpenSource(const WString& path);
  virtual void CloseSource();
  virtual int GetChar();
  virtual int UngetChar(int ch);
  virtual bool IsEndOfSource();
  virtual void GetDirectoryOf(WString& out, const WString& path) const;
  virtual ParseState OnWordChar(int ch);
  virtual ParseState OnBlankChar(int ch);
  virtual ParseState OnQuotedChar(int ch);
  virtual ParseState OnParenChar(int ch);
  virtual CharClass GetCharClass(int ch) const;
  virtual void AppendChar(std::string& token, int ch) const { token.push_back(static_cast<char>(ch & 0xFF)); }

  // The tokens of the statement being read (keyword, value, and the third
  // token that only "#DEFINE" uses).
  std::string m_tokens[3];
  int m_tokenCount = 0;
  int m_parenDepth = 0;
  int m_heldChar = -1;
  // Line of the source being read (1 for its first line), for the errors;
  // CR, LF and CR LF each end a line.
  int m_line = 1;
  bool m_afterCr = false;
  std::unique_ptr<COtFile> m_source;
  std::map<std::string, std::string> m_macros;
  std::unique_ptr<CParseNode> m_root;
  int m_depth = 0;
  CParseNode* m_current = nullptr;
  bool m_escape = false;

 private:
  ParseState Dispatch(ParseState state, int ch);
  void CompleteToken() { ++m_tokenCount; }
  // The index of the list that `anchor` heads, made on first use.
  static CParseListIndex& IndexOf(CParseNode* anchor);
  // Moves to the nearest of the list's positions (see FindSibling); false
  // when there are none.
  bool FindInList(const CParseListIndex::Positions* positions);

  // Set when the source gave no byte although it did not report its end (a
  // read error): reading stops there instead of spinning.
  bool m_sourceEnded = false;
  // Normalised paths of the sources being parsed, outermost first.
  std::vector<WString> m_openPaths;
  // The source that AddText reads, while it reads it.
  const std::string* m_text = nullptr;
  WString m_textName;

  // Every source added at the top level starts there.
  void StartTopLevelSource();
  bool IsTextInMemory(const WString& path) const { return m_text != nullptr && path == m_textName; }
};

// The tree below `anchor` (the root, or the anchor of any child list) as
// description text: one statement a line, blocks in braces indented by two
// blanks, keywords and values quoted where the bare word would not read back.
std::string FormatParseTree(const CParseNode* anchor);

}  // namespace Otpf
