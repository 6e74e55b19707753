/*
 * Decides whether a code signature meets a requirement text and answers with a status code. The
 * text is cut into tokens first, then a recursive descent evaluator walks them once, one method
 * per precedence level, and computes the truth value on the way. A syntax error at any depth
 * unwinds as an exception to the entry point, which turns it into kRequirementInvalid. The
 * signature is only read, through a pointer that may be null.
 */
#include "simdesk/requirement.h"

#include <cctype>
#include <optional>
#include <stdexcept>

namespace simdesk {
namespace {

struct Invalid : std::runtime_error {
  Invalid() : std::runtime_error("invalid requirement") {}
};

struct Token {
  enum Kind { Word, Quoted, Symbol, End } kind = End;
  std::string text;
};

// The list ends with an End token even for empty text, which lets the evaluator peek without a
// bounds check.
std::vector<Token> tokenize(const std::string& s) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    // The character class functions are undefined for negative values, which a plain char can hold
    // for bytes above 127.
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (c == '"') {
      std::string text;
      ++i;
      while (true) {
        if (i >= s.size()) throw Invalid();
        if (s[i] == '"') break;
        if (s[i] == '\\') {
          // The character after a backslash is taken as it is, so an escaped quote does not end
          // the text: "a\"b" gives a"b.
          if (++i >= s.size()) throw Invalid();
        }
        text += s[i++];
      }
      ++i;
      out.push_back({Token::Quoted, text});
    } else if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
      size_t start = i;
      while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.' ||
                              s[i] == '_' || s[i] == '-'))
        ++i;
      out.push_back({Token::Word, s.substr(start, i - start)});
    } else if (c == '(' || c == ')' || c == '[' || c == ']' || c == '!' || c == '=') {
      // Symbols are single characters, so "!=" becomes two tokens, which the grammar then rejects
      // after a certificate field.
      out.push_back({Token::Symbol, std::string(1, static_cast<char>(c))});
      ++i;
    } else {
      throw Invalid();
    }
  }
  out.push_back({Token::End, {}});
  return out;
}

// A quoted value may carry "*" at either end; a bare word is always exact.
bool matches(const Token& pattern, const std::string& value) {
  std::string p = pattern.text;
  if (pattern.kind != Token::Quoted) return p == value;
  bool anyPrefix = !p.empty() && p.front() == '*';
  if (anyPrefix) p.erase(0, 1);
  // Tested after the leading star is gone, so a lone "*" counts as a prefix wildcard only and
  // leaves an empty p, which every value ends with.
  bool anySuffix = !p.empty() && p.back() == '*';
  if (anySuffix) p.pop_back();
  if (anyPrefix && anySuffix) return value.find(p) != std::string::npos;
  if (anyPrefix) return value.size() >= p.size() && value.ends_with(p);
  if (anySuffix) return value.starts_with(p);
  return value == p;
}

// Recursive descent; evaluates as it parses, so a text is checked whole even where the result
// is already known.
class Evaluator {
 public:
  Evaluator(const Signing* signing, std::vector<Token> tokens)
      : signing_(signing), tokens_(std::move(tokens)) {}

  bool all() {
    bool result = disjunction();
    if (peek().kind != Token::End) throw Invalid();
    return result;
  }

 private:
  const Token& peek() const { return tokens_[at_]; }
  Token next() {
    Token t = tokens_[at_];
    // End is not consumed, so at_ stays inside the list however often this is called at the end.
    if (t.kind != Token::End) ++at_;
    return t;
  }
  bool accept(Token::Kind kind, const char* text) {
    // The kind is compared too, so a quoted "or" is a value and not an operator.
    if (peek().kind == kind && peek().text == text) {
      ++at_;
      return true;
    }
    return false;
  }
  void expect(Token::Kind kind, const char* text) {
    if (!accept(kind, text)) throw Invalid();
  }
  Token value() {
    Token t = next();
    if (t.kind != Token::Word && t.kind != Token::Quoted) throw Invalid();
    return t;
  }

  // The right side is parsed before the || so that short-circuiting cannot skip its tokens. "and"
  // binds tighter: "always or never and never" is true.
  bool disjunction() {
    bool result = conjunction();
    while (accept(Token::Word, "or")) result = conjunction() || result;
    return result;
  }
  bool conjunction() {
    bool result = unary();
    while (accept(Token::Word, "and")) result = unary() && result;
    return result;
  }
  bool unary() {
    // Applies to the next unary term only: "!never and never" reads as (!never) and never, which
    // is false.
    if (accept(Token::Symbol, "!")) return !unary();
    if (accept(Token::Symbol, "(")) {
      bool result = disjunction();
      expect(Token::Symbol, ")");
      return result;
    }
    return primary();
  }

  bool primary() {
    Token t = next();
    if (t.kind != Token::Word) throw Invalid();
    if (t.text == "always") return true;
    if (t.text == "never") return false;
    if (t.text == "anchor") {
      expect(Token::Word, "apple");
      // No signature reads as an empty anchor, which fails both forms.
      std::string anchor = signing_ ? signing_->anchor : "";
      if (accept(Token::Word, "generic")) return anchor == "apple" || anchor == "apple generic";
      return anchor == "apple";
    }
    if (t.text == "identifier") {
      accept(Token::Symbol, "=");
      Token wanted = value();
      return signing_ && matches(wanted, signing_->identifier);
    }
    if (t.text == "certificate" || t.text == "cert") return certificate();
    throw Invalid();
  }

  bool certificate() {
    Token position = next();
    if (position.kind != Token::Word) throw Invalid();
    expect(Token::Symbol, "[");
    Token field = value();
    expect(Token::Symbol, "]");
    std::optional<Token> wanted;
    if (accept(Token::Symbol, "="))
      wanted = value();
    else
      expect(Token::Word, "exists");
    // Looked up only after the whole clause is parsed, so a missing certificate gives false
    // without hiding a syntax error behind it.
    const std::map<std::string, std::string>* cert = at(position.text);
    if (!cert) return false;
    auto it = cert->find(field.text);
    if (it == cert->end()) return false;
    return !wanted || matches(*wanted, it->second);
  }

  // The certificate at a position: leaf (0), root (-1), n from the leaf, -n from the root.
  const std::map<std::string, std::string>* at(const std::string& position) const {
    long index;
    if (position == "leaf") {
      index = 0;
    } else if (position == "root") {
      index = -1;
    } else {
      size_t used = 0;
      try {
        index = std::stol(position, &used);
      } catch (const std::exception&) {
        throw Invalid();
      }
      // stol stops at the first character it cannot use; "1x" would otherwise pass as 1.
      if (used != position.size()) throw Invalid();
    }
    // Comes after the position is parsed, so a malformed one is invalid even without a signature.
    if (!signing_) return nullptr;
    long count = static_cast<long>(signing_->certificates.size());
    // With three certificates -1 becomes 2, the root, and -3 becomes 0, the leaf; -4 becomes -1
    // and finds nothing.
    if (index < 0) index += count;
    if (index < 0 || index >= count) return nullptr;
    return &signing_->certificates[static_cast<size_t>(index)];
  }

  const Signing* signing_;
  std::vector<Token> tokens_;
  size_t at_ = 0;
};

}  // namespace

int32_t checkRequirement(const Signing* signing, const std::string& requirement) {
  bool satisfied;
  try {
    satisfied = Evaluator(signing, tokenize(requirement)).all();
  } catch (const Invalid&) {
    return kRequirementInvalid;
  }
  // An invalid text is reported ahead of a broken signature, and a broken signature ahead of an
  // unmet requirement. Without a signature the result stands, so "always" still answers 0.
  if (signing && !signing->valid) return kSignatureFailed;
  return satisfied ? 0 : kRequirementFailed;
}

}  // namespace simdesk
