#pragma once
// The front of the resource compiler: reads a resource script with its
// preprocessor (#include, #define of object-like macros, #undef, #if,
// #ifdef, #ifndef, #elif, #else, #endif, #pragma once, #error) and hands
// out its tokens with macros expanded. Comments are C and C++ comments.
// "#include <windows.h>" (or winres.h, winresrc.h, winuser.h, commctrl.h)
// reads no file: it defines the Win32 style, class and id constants that
// scripts use.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace otrc {

struct SourcePos {
  std::string file;
  int line = 0;
};

// A compile error at a place of the script: "file(line): error: text".
class RcError : public std::runtime_error {
 public:
  RcError(const SourcePos& pos, const std::string& message);
  const SourcePos& Pos() const { return m_pos; }
  const std::string& Message() const { return m_message; }

 private:
  SourcePos m_pos;
  std::string m_message;
};

enum class TokenKind { End, Identifier, Number, String, Punct };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;         // identifier, punctuation, or the literal as written
  uint32_t number = 0;      // Number
  bool isLong = false;      // Number with an L suffix
  std::string narrow;       // String: its bytes (UTF-8 source text, escapes applied)
  std::u16string wide;      // String: its UTF-16 value
  bool wideLiteral = false; // String written L"..."
  SourcePos pos;

  bool Is(TokenKind k, const char* t) const { return kind == k && text == t; }
  bool IsPunct(const char* t) const { return Is(TokenKind::Punct, t); }
  // Keywords of resource scripts are not case-sensitive.
  bool IsKeyword(const char* word) const;
};

class TokenStream {
 public:
  virtual ~TokenStream() = default;
  virtual const Token& Peek() = 0;
  virtual Token Next() = 0;
};

// Integer expressions with C operators (and NOT as ~). In the preprocessor
// an unknown identifier reads as 0; elsewhere it is an error.
struct ExprValue {
  int64_t value = 0;
  bool isLong = false;
};
ExprValue EvaluateExpression(TokenStream& tokens, bool unknownIsZero);
// The operand level of an expression: a number, a parenthesised
// expression or a unary operator with its operand.
ExprValue EvaluateUnary(TokenStream& tokens, bool unknownIsZero);
// One operand of "|": everything that binds tighter.
ExprValue EvaluateBitOperand(TokenStream& tokens, bool unknownIsZero);

class RcLexer : public TokenStream {
 public:
  struct Options {
    std::vector<std::string> includeDirs;
    std::vector<std::pair<std::string, std::string>> defines;  // NAME, value text
  };

  // Opens the script; RcError when it cannot be read.
  RcLexer(const std::string& path, Options options);
  ~RcLexer() override;

  const Token& Peek() override;
  Token Next() override;

  // A file named by a statement: against the folder of the script that
  // names it, then the include folders. RcError when it is nowhere.
  std::string ResolveFile(const std::string& name, const SourcePos& pos);
  // Every file read so far (scripts, headers and the files statements named).
  const std::vector<std::string>& Dependencies() const { return m_dependencies; }

 private:
  struct Source;
  struct Macro {
    std::vector<Token> body;
    bool functionLike = false;
  };
  struct Condition {
    bool active;       // this branch is being read
    bool taken;        // a branch of this group was read
    bool parentActive;
    bool sawElse;
  };

  void Open(const std::string& path, const SourcePos& from);
  Token Produce();
  bool RawToken(Token& token);
  void Directive(Source& source);
  std::vector<Token> TokenizeLine(const std::string& text, const SourcePos& pos);
  void Expand(const Token& identifier, std::vector<Token>& out, std::set<std::string>& active, int depth);
  void Define(const std::string& name, const std::string& body, const SourcePos& pos);
  void DefineSystemConstants();
  bool Active() const { return m_conditions.empty() || m_conditions.back().active; }
  std::string FindInclude(const std::string& name, bool system, const SourcePos& pos, bool& isSystemHeader);

  Options m_options;
  std::vector<std::unique_ptr<Source>> m_sources;
  std::map<std::string, Macro> m_macros;
  std::vector<Condition> m_conditions;
  std::deque<Token> m_pending;
  std::vector<std::string> m_dependencies;
  std::set<std::string> m_onceFiles;
  bool m_systemDefined = false;
  Token m_peeked;
  bool m_hasPeeked = false;
  SourcePos m_lastPos;
};

// Reads a token from text: shared by the script reader and by macro bodies.
// `pos` advances; false at the end of the text.
bool ScanToken(std::string_view text, size_t& pos, const SourcePos& where, Token& token);

}  // namespace otrc
