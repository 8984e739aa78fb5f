#include "PolishText.h"

#include <QCollator>
#include <QLocale>

#include <array>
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

// "%word%", the keyword filter's pattern: a search that decodes and folds as it goes and stops at
// the first match, without a folded copy of the text.
bool containsFolded(const unsigned char* s, int n, const std::vector<char32_t>& needle)
{
    if (needle.empty())
        return true;
    int i = 0;
    while (i < n) {
        if (nextFolded(s, n, i) != needle[0])
            continue;
        int j = i;
        size_t k = 1;
        while (k < needle.size() && j < n && nextFolded(s, n, j) == needle[k])
            ++k;
        if (k == needle.size())
            return true;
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
    std::vector<char32_t> literal; // for "%word%"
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
        std::vector<char32_t> e;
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
        if (compiled->contains)
            compiled->literal.assign(compiled->pattern.begin() + 1, compiled->pattern.end() - 1);
        local = *compiled;
        sqlite3_set_auxdata(context, 0, compiled, [](void* p) { delete static_cast<CompiledPattern*>(p); });
        // SQLite may drop auxiliary data at once; the local copy serves this row either way.
        cached = &local;
    }
    const auto* text = sqlite3_value_text(argv[1]);
    const int bytes = sqlite3_value_bytes(argv[1]);
    if (cached->contains) {
        sqlite3_result_int(context, containsFolded(text, bytes, cached->literal) ? 1 : 0);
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
