#include "PolishText.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace polishtext {
namespace {

constexpr char32_t kAnyRun = 0xFFFFFFFF; // "%"
constexpr char32_t kAnyOne = 0xFFFFFFFE; // "_"

// Latin letters (Polish ones among them) fold through a table: the keyword filter folds every
// character of every description it looks at.
constexpr char32_t kTableSize = 0x250;

const std::array<char32_t, kTableSize>& foldTable()
{
    static const std::array<char32_t, kTableSize> table = [] {
        std::array<char32_t, kTableSize> t{};
        for (char32_t c = 0; c < kTableSize; ++c)
            t[c] = QChar::toCaseFolded(c);
        return t;
    }();
    return table;
}

char32_t fold(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return c < kTableSize ? foldTable()[c] : QChar::toCaseFolded(c);
}

// One code point of UTF-8 at s[i], folded; i moves past it. Invalid bytes stand for themselves.
inline char32_t nextFolded(const unsigned char* s, int n, int& i)
{
    const unsigned char b = s[i];
    if (b < 0x80) {
        ++i;
        return (b >= 'A' && b <= 'Z') ? b + 32u : b;
    }
    const int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
    if (extra == 0 || i + extra >= n) {
        ++i;
        return 0xDC00u + b;
    }
    char32_t c = b & (0x7F >> (extra + 1));
    for (int k = 1; k <= extra; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) {
            ++i;
            return 0xDC00u + b;
        }
        c = (c << 6) | (s[i + k] & 0x3F);
    }
    i += extra + 1;
    return fold(c);
}

// Decodes UTF-8 and folds every code point.
void foldUtf8(const unsigned char* s, int n, std::vector<char32_t>& out)
{
    out.clear();
    out.reserve(static_cast<size_t>(n));
    int i = 0;
    while (i < n)
        out.push_back(nextFolded(s, n, i));
}

// The pattern with its wildcards as markers; an escaped "%" or "_" stays a literal.
std::vector<char32_t> compilePattern(const std::vector<char32_t>& folded, char32_t escape)
{
    std::vector<char32_t> out;
    out.reserve(folded.size());
    for (size_t i = 0; i < folded.size(); ++i) {
        const char32_t c = folded[i];
        if (escape && c == escape && i + 1 < folded.size()) {
            out.push_back(folded[++i]);
            continue;
        }
        out.push_back(c == '%' ? kAnyRun : c == '_' ? kAnyOne : c);
    }
    return out;
}

// Wildcard match with one backtracking point per "%": linear for the usual "%word%".
bool match(const std::vector<char32_t>& p, const std::vector<char32_t>& t)
{
    size_t pi = 0, ti = 0, star = SIZE_MAX, mark = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi] == kAnyRun) {
            star = pi++;
            mark = ti;
        } else if (pi < p.size() && (p[pi] == kAnyOne || p[pi] == t[ti])) {
            ++pi;
            ++ti;
        } else if (star != SIZE_MAX) {
            pi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == kAnyRun)
        ++pi;
    return pi == p.size();
}

// A code point as UTF-8 (invalid bytes stand for themselves, as nextFolded reads them).
std::string utf8Of(char32_t c)
{
    std::string out;
    if (c >= 0xDC80 && c <= 0xDCFF) {
        out += static_cast<char>(c - 0xDC00);
    } else if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Every code point whose folded form differs from itself, with that form: the few a search must
// look for besides the folded letter itself ("K" and the Kelvin sign for "k").
const std::vector<std::pair<char32_t, char32_t>>& foldedPairs()
{
    static const std::vector<std::pair<char32_t, char32_t>> pairs = [] {
        std::vector<std::pair<char32_t, char32_t>> result;
        for (char32_t c = 0; c < 0x110000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            if (const char32_t f = fold(c); f != c)
                result.emplace_back(c, f);
        }
        return result;
    }();
    return pairs;
}

// The spellings of the characters that fold to c: only where one of them stands can a match begin.
std::vector<std::string> spellingsOf(char32_t c)
{
    std::vector<std::string> spellings{utf8Of(c)};
    for (const auto& [from, to] : foldedPairs()) {
        if (to == c)
            spellings.push_back(utf8Of(from));
    }
    std::sort(spellings.begin(), spellings.end());
    spellings.erase(std::unique(spellings.begin(), spellings.end()), spellings.end());
    return spellings;
}

// "%word%", the keyword filter's pattern: a search that decodes and folds as it goes and stops at
// the first match, without a folded copy of the text. The text is decoded only where a spelling of
// the word's first letter stands; memchr finds those by their last byte (for Polish letters the
// rarer second one) and skips the rest of a long description.
bool containsFolded(const unsigned char* s, int n, const std::vector<char32_t>& needle,
                    const std::vector<std::string>& spellings)
{
    if (needle.empty())
        return true;
    for (const std::string& spelling : spellings) {
        const auto last = static_cast<unsigned char>(spelling.back());
        const int before = static_cast<int>(spelling.size()) - 1;
        for (int from = before; from < n;) {
            const auto* hit = static_cast<const unsigned char*>(std::memchr(s + from, last, n - from));
            if (!hit)
                break;
            const int end = static_cast<int>(hit - s);
            from = end + 1;
            const int i = end - before;
            if (std::memcmp(s + i, spelling.data(), spelling.size()) != 0)
                continue;
            // A lead byte is never inside another character: i starts one, as a walk from the
            // start would read it.
            if ((s[i] & 0xC0) == 0x80)
                continue;
            int j = i;
            size_t k = 0;
            while (k < needle.size() && j < n && nextFolded(s, n, j) == needle[k])
                ++k;
            if (k == needle.size())
                return true;
        }
    }
    return false;
}

// The literal between a leading and a trailing "%", when that is the whole pattern.
bool isContainsPattern(const std::vector<char32_t>& p)
{
    if (p.size() < 2 || p.front() != kAnyRun || p.back() != kAnyRun)
        return false;
    for (size_t i = 1; i + 1 < p.size(); ++i) {
        if (p[i] == kAnyRun || p[i] == kAnyOne)
            return false;
    }
    return true;
}

struct CompiledPattern
{
    std::vector<char32_t> pattern;
    std::vector<char32_t> literal;      // for "%word%"
    std::vector<std::string> spellings; // of its first letter
    bool contains = false;
};

void likeFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
    }
    char32_t escape = 0;
    if (argc == 3) {
        thread_local std::vector<char32_t> e; // on every row: no allocation
        foldUtf8(sqlite3_value_text(argv[2]), sqlite3_value_bytes(argv[2]), e);
        if (e.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e.front();
    }
    // The pattern is the same for every row of a statement: compiled once, kept with it.
    auto* cached = static_cast<CompiledPattern*>(sqlite3_get_auxdata(context, 0));
    CompiledPattern local;
    if (!cached) {
        std::vector<char32_t> folded;
        foldUtf8(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]), folded);
        auto* compiled = new CompiledPattern;
        compiled->pattern = compilePattern(folded, escape);
        compiled->contains = isContainsPattern(compiled->pattern);
        if (compiled->contains) {
            compiled->literal.assign(compiled->pattern.begin() + 1, compiled->pattern.end() - 1);
            if (!compiled->literal.empty())
                compiled->spellings = spellingsOf(compiled->literal.front());
        }
        local = *compiled;
        sqlite3_set_auxdata(context, 0, compiled, [](void* p) { delete static_cast<CompiledPattern*>(p); });
        // SQLite may drop auxiliary data at once; the local copy serves this row either way.
        cached = &local;
    }
    const auto* text = sqlite3_value_text(argv[1]);
    const int bytes = sqlite3_value_bytes(argv[1]);
    if (cached->contains) {
        sqlite3_result_int(context, containsFolded(text, bytes, cached->literal, cached->spellings) ? 1 : 0);
        return;
    }
    thread_local std::vector<char32_t> folded;
    foldUtf8(text, bytes, folded);
    sqlite3_result_int(context, match(cached->pattern, folded) ? 1 : 0);
}

QCollator& collator()
{
    static QCollator instance = [] {
        QCollator c(QLocale(QLocale::Polish, QLocale::Poland));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true);
        return c;
    }();
    return instance;
}

int collate(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    return compare(QString::fromUtf8(static_cast<const char*>(a), lengthA),
                   QString::fromUtf8(static_cast<const char*>(b), lengthB));
}

} // namespace

int compare(const QString& a, const QString& b)
{
    const int order = collator().compare(a, b);
    if (order != 0)
        return order;
    // DISTINCT and GROUP BY use the same order: texts that differ must stay apart.
    return QString::compare(a, b, Qt::CaseSensitive);
}

bool registerFunctions(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    return sqlite3_create_function_v2(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr, nullptr) ==
               SQLITE_OK &&
           sqlite3_create_function_v2(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr, nullptr) ==
               SQLITE_OK &&
           sqlite3_create_collation_v2(db, "POLISH", SQLITE_UTF8, nullptr, collate, nullptr) == SQLITE_OK;
}

} // namespace polishtext
