#include "PolishText.h"

#include <QCollator>
#include <QLocale>

#include <vector>

namespace polishtext {
namespace {

constexpr char32_t kAnyRun = 0xFFFFFFFF; // "%"
constexpr char32_t kAnyOne = 0xFFFFFFFE; // "_"

char32_t fold(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

// Decodes UTF-8 and folds every code point. Invalid bytes stand for themselves, so they can
// neither match a letter nor stop the scan.
void foldUtf8(const unsigned char* s, int n, std::vector<char32_t>& out)
{
    out.clear();
    out.reserve(static_cast<size_t>(n));
    int i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            out.push_back((b >= 'A' && b <= 'Z') ? b + 32u : b);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t c = 0;
        if ((b & 0xE0) == 0xC0) {
            extra = 1;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            c = b & 0x07;
        } else {
            out.push_back(0xDC00u + b);
            ++i;
            continue;
        }
        if (i + extra >= n) { // cut short at the end
            out.push_back(0xDC00u + b);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        if (!ok) {
            out.push_back(0xDC00u + b);
            ++i;
            continue;
        }
        out.push_back(fold(c));
        i += extra + 1;
    }
}

void foldString(const QString& text, std::vector<char32_t>& out)
{
    out.clear();
    for (char32_t c : text.toUcs4())
        out.push_back(fold(c));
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
    auto* cached = static_cast<std::vector<char32_t>*>(sqlite3_get_auxdata(context, 0));
    if (!cached) {
        std::vector<char32_t> folded;
        foldUtf8(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]), folded);
        cached = new std::vector<char32_t>(compilePattern(folded, escape));
        sqlite3_set_auxdata(context, 0, cached, [](void* p) { delete static_cast<std::vector<char32_t>*>(p); });
        cached = static_cast<std::vector<char32_t>*>(sqlite3_get_auxdata(context, 0));
        if (!cached) { // SQLite may drop auxiliary data at once under memory pressure
            std::vector<char32_t> again;
            foldUtf8(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]), again);
            const std::vector<char32_t> pattern = compilePattern(again, escape);
            std::vector<char32_t> text;
            foldUtf8(sqlite3_value_text(argv[1]), sqlite3_value_bytes(argv[1]), text);
            sqlite3_result_int(context, match(pattern, text) ? 1 : 0);
            return;
        }
    }
    thread_local std::vector<char32_t> text;
    foldUtf8(sqlite3_value_text(argv[1]), sqlite3_value_bytes(argv[1]), text);
    sqlite3_result_int(context, match(*cached, text) ? 1 : 0);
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

bool like(const QString& pattern, const QString& text, QChar escape)
{
    std::vector<char32_t> p, t;
    foldString(pattern, p);
    foldString(text, t);
    return match(compilePattern(p, escape.isNull() ? 0 : fold(escape.unicode())), t);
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
