#pragma once
// Wildcard compare of a whole text against a pattern:
//   "?" any one character, "*" any run (also empty), "#" one digit 0-9,
//   "[list]" one character of the list, "[!list]" one character not in it,
//   "a-z" in a list a range (ascending), "-" first or last in a list itself,
//   "[]" nothing at all (consumes no character), "]" outside a list itself.
// Characters are Unicode code points. Matching takes time proportional to text length times
// pattern length at worst; there is no backtracking blow-up.

#include "common/error.h"

#include <QString>
#include <QStringView>

#include <string_view>
#include <vector>

namespace tavrel {

// Number and description of the error that an invalid pattern raises ("[" without "]",
// a descending range).
inline constexpr int kInvalidPatternError = 93;
inline constexpr char kInvalidPatternText[] = "Invalid pattern string";

// A pattern parsed once and matched many times (a file filter over a tree, a search pattern over
// the lines of a file).
class WildcardPattern {
public:
    // Throws tavrel::Error(93, "Invalid pattern string") when the pattern breaks the rules.
    // With Qt::CaseInsensitive letters compare by their case-folded form, and ranges by the
    // order of the folded codes (so "[a-z]" and "[A-Z]" both take every ASCII letter).
    WildcardPattern(QStringView pattern, Qt::CaseSensitivity cs);

    bool matches(QStringView text) const;
    // The same for a text given as UTF-8 bytes (a file name as the system lists it); bytes that
    // are not valid UTF-8 count as U+FFFD, as QString::fromUtf8 reads them.
    bool matchesUtf8(std::string_view text) const;
    // True when the pattern is nothing but "*" (every text matches).
    bool matchesEverything() const { return m_tokens.size() == 1 && m_tokens[0].kind == Star; }

private:
    enum Kind : unsigned char { Literal, Any, Digit, Set, Star };
    struct Token {
        Kind kind;
        bool negate = false;
        char32_t ch = 0;      // Literal (folded when case-insensitive)
        quint32 setIndex = 0; // Set: index into m_sets
    };
    struct CharSet {
        quint64 ascii[2] = {0, 0};                       // members below 128
        std::vector<std::pair<char32_t, char32_t>> wide; // ranges reaching 128 and above
        bool contains(char32_t c) const;
    };

    template<typename Ch>
    bool matchSpan(const Ch *text, qsizetype n) const;
    bool tokenMatches(const Token &t, char32_t c) const;
    char32_t fold(char32_t c) const;

    std::vector<Token> m_tokens;
    std::vector<CharSet> m_sets;
    bool m_fold;
};

// Exact case: characters compare by their codes. Throws tavrel::Error(93, ...) for an invalid
// pattern; the service reports it under the module name "StringCompareBin" and counts it as no
// match.
bool StringCompareBin(QStringView text, QStringView pattern);
// Without regard to case. Same error rule, module name "StringCompareText".
bool StringCompareText(QStringView text, QStringView pattern);

} // namespace tavrel
