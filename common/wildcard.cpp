/*
 * Matches texts against patterns with * (any run), ? (one character), # (a digit) and [...] or
 * [!...] (one character in or not in a list). The constructor turns the pattern into tokens once,
 * with case already folded where case is ignored, and throws on a bad list. matches and
 * matchesUtf8 then pick the text's form, decoding only when one unit may not be one character, and
 * run the same matchSpan. Matching changes nothing in the pattern, so one object can serve many
 * texts.
 */
#include "common/wildcard.h"

#include <QChar>
#include <QVarLengthArray>

namespace tavrel {

namespace {

using CodePoints = QVarLengthArray<char32_t, 256>;

void decode(QStringView s, CodePoints &out)
{
    out.clear();
    out.reserve(s.size());
    const QChar *p = s.data();
    const QChar *end = p + s.size();
    while (p != end) {
        const char16_t u = p->unicode();
        ++p;
        // A surrogate without its partner is kept as a character of its own, so "?" takes it like
        // any other.
        if (QChar::isHighSurrogate(u) && p != end && p->isLowSurrogate()) {
            out.append(QChar::surrogateToUcs4(u, p->unicode()));
            ++p;
        } else {
            out.append(u);
        }
    }
}

// UTF-8 to code points; anything malformed becomes one U+FFFD per bad byte.
void decodeUtf8(std::string_view s, CodePoints &out)
{
    out.clear();
    out.reserve(qsizetype(s.size()));
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const auto *end = p + s.size();
    while (p != end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            out.append(b);
            ++p;
            continue;
        }
        int len = 0;
        char32_t cp = 0;
        // The smallest value that needs this many bytes; a lower one is an overlong form and is
        // refused below. The bytes C0 80 would give 0, which is under 0x80.
        char32_t min = 0;
        if ((b & 0xE0) == 0xC0) {
            len = 2;
            cp = b & 0x1F;
            min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
            cp = b & 0x0F;
            min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
            cp = b & 0x07;
            min = 0x10000;
        }
        // len stays 0 for a byte that cannot begin a character. The length is checked before the
        // following bytes are read, so a cut-off end is not read past.
        bool ok = len != 0 && end - p >= len;
        for (int i = 1; ok && i < len; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (ok) {
            out.append(cp);
            p += len;
        } else {
            out.append(0xFFFD);
            // Only the one byte is passed, so a good character right after a bad byte is still
            // found.
            ++p;
        }
    }
}

[[noreturn]] void invalidPattern()
{
    throw Error(kInvalidPatternError, QString::fromLatin1(kInvalidPatternText));
}

} // namespace

bool WildcardPattern::CharSet::contains(char32_t c) const
{
    // The first 128 characters are bits in two 64-bit words: "a" is 97, so word 1, bit 33. Higher
    // ones are looked up in the list of ranges.
    if (c < 128)
        return (ascii[c >> 6] >> (c & 63)) & 1u;
    for (const auto &r : wide) {
        if (c >= r.first && c <= r.second)
            return true;
    }
    return false;
}

// Pattern and text must both pass through here, or letters of different case would not meet.
char32_t WildcardPattern::fold(char32_t c) const
{
    if (!m_fold)
        return c;
    if (c < 128)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

WildcardPattern::WildcardPattern(QStringView pattern, Qt::CaseSensitivity cs)
    : m_fold(cs == Qt::CaseInsensitive)
{
    CodePoints p;
    decode(pattern, p);
    const qsizetype n = p.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t c = p[i];
        switch (c) {
        case '*':
            // A run of stars is one star.
            if (m_tokens.empty() || m_tokens.back().kind != Star)
                m_tokens.push_back({Star});
            break;
        case '?':
            m_tokens.push_back({Any});
            break;
        case '#':
            m_tokens.push_back({Digit});
            break;
        case '[': {
            qsizetype j = i + 1;
            bool negate = false;
            if (j < n && p[j] == '!') {
                negate = true;
                ++j;
            }
            // The first "]" ends the list, so a list cannot hold "]" itself.
            qsizetype close = j;
            while (close < n && p[close] != ']')
                ++close;
            if (close >= n)
                invalidPattern();
            if (close == j) {
                // "[]" stands for nothing; "[!]" for any character not in an empty list.
                if (negate)
                    m_tokens.push_back({Any});
                i = close;
                break;
            }
            CharSet set;
            auto add = [&set](char32_t lo, char32_t hi) {
                // Stops at 128, so a wide range costs no more than the bit table. From "a" to
                // U+00E9 sets bits 97 to 127 and adds the range 128 to 233.
                for (char32_t x = lo; x <= hi && x < 128; ++x)
                    set.ascii[x >> 6] |= quint64(1) << (x & 63);
                if (hi >= 128)
                    set.wide.emplace_back(std::max<char32_t>(lo, 128), hi);
            };
            for (qsizetype k = j; k < close;) {
                // A "-" makes a range only between two characters of the list; in "[a-]" or "[-a]"
                // it stands for itself.
                if (k + 2 < close && p[k + 1] == '-') {
                    const char32_t lo = fold(p[k]);
                    const char32_t hi = fold(p[k + 2]);
                    // The ends are compared after folding: "[a-Z]" is a to z when case is ignored,
                    // but throws when it counts, as 97 is above 90.
                    if (lo > hi)
                        invalidPattern();
                    add(lo, hi);
                    k += 3;
                } else {
                    const char32_t x = fold(p[k]);
                    add(x, x);
                    ++k;
                }
            }
            Token t{Set};
            t.negate = negate;
            // Taken before the push, so it is the index the new set is about to get.
            t.setIndex = quint32(m_sets.size());
            m_sets.push_back(std::move(set));
            m_tokens.push_back(t);
            // The loop's own step then passes the "]".
            i = close;
            break;
        }
        default: {
            Token t{Literal};
            // Folded once here, so tokenMatches has only the text's character to fold. A "]"
            // outside a list also lands here as a plain character.
            t.ch = fold(c);
            m_tokens.push_back(t);
            break;
        }
        }
    }
}

bool WildcardPattern::tokenMatches(const Token &t, char32_t c) const
{
    switch (t.kind) {
    case Literal:
        return fold(c) == t.ch;
    case Any:
        return true;
    case Digit:
        return c >= '0' && c <= '9';
    case Set:
        // For a negated set the comparison turns the answer round.
        return m_sets[t.setIndex].contains(fold(c)) != t.negate;
    // matchSpan handles stars before it asks here, since a star may take no character at all.
    case Star:
        break;
    }
    return false;
}

// Every token but "*" takes exactly one character, so a failed attempt only ever has to move the
// latest star one character further: earlier stars can never do better (the classic greedy
// glob match, at most text length x pattern length steps).
template<typename Ch>
bool WildcardPattern::matchSpan(const Ch *text, qsizetype n) const
{
    const qsizetype m = qsizetype(m_tokens.size());
    qsizetype i = 0, p = 0;
    qsizetype starP = -1, starI = 0;
    while (i < n) {
        if (p < m && m_tokens[p].kind == Star) {
            // The star first takes nothing, and its place is kept for later tries. For "a*bc" on
            // "abxbc", "b" matches at 1 but "c" fails on "x"; the star then takes "b" and "x" in
            // turn, and "bc" matches at 3.
            starP = p++;
            starI = i;
        } else if (p < m && tokenMatches(m_tokens[p], text[i])) {
            ++i;
            ++p;
        } else if (starP >= 0) {
            p = starP + 1;
            i = ++starI;
        } else {
            return false;
        }
    }
    // Stars left over match the empty rest. An empty text thus matches "*", and an empty pattern
    // matches only an empty text.
    while (p < m && m_tokens[p].kind == Star)
        ++p;
    return p == m;
}

// Texts without surrogates (QString) or without bytes above 127 (UTF-8) are matched where they
// lie, one unit per character; only the others are decoded first.
bool WildcardPattern::matches(QStringView text) const
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    bool plain = true;
    for (qsizetype i = 0; i < n && plain; ++i)
        plain = !QChar::isSurrogate(p[i]);
    if (plain)
        return matchSpan(p, n);
    CodePoints cps;
    decode(text, cps);
    return matchSpan(cps.constData(), cps.size());
}

bool WildcardPattern::matchesUtf8(std::string_view text) const
{
    // Read as unsigned, since a plain char may be negative for bytes above 127 and would pass the
    // test below.
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype n = qsizetype(text.size());
    bool ascii = true;
    for (qsizetype i = 0; i < n && ascii; ++i)
        ascii = p[i] < 0x80;
    if (ascii)
        return matchSpan(p, n);
    CodePoints cps;
    decodeUtf8(text, cps);
    return matchSpan(cps.constData(), cps.size());
}

// Parses the pattern on each call and throws on a bad one; for many texts against one pattern, a
// kept WildcardPattern saves that work.
bool StringCompareBin(QStringView text, QStringView pattern)
{
    return WildcardPattern(pattern, Qt::CaseSensitive).matches(text);
}

bool StringCompareText(QStringView text, QStringView pattern)
{
    return WildcardPattern(pattern, Qt::CaseInsensitive).matches(text);
}

} // namespace tavrel
