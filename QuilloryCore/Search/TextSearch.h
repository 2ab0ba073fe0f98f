#pragma once

// The find bar's search engine: turns a query and its SearchOptions into one compiled ICU
// regular expression, lists its matches in a text, and expands a replacement template for one
// match. A TextSearch is immutable once made; the compiled pattern is shared between copies
// and every listing runs on a matcher of its own, so copies may be used from any thread.
// Painting, selecting and replacing in the editor are the find controller's work.

#include "SearchOptions.h"
#include "TextSearchError.h"
#include "TextSearchMatch.h"
#include "QuilloryCore/Support/Expected.h"

#include <QList>
#include <QString>
#include <atomic>
#include <memory>

struct URegularExpression;

class TextSearch final
{
public:
    // The number of matches at which a listing stops: it bounds both the time of a listing and
    // what the caller keeps and paints.
    static constexpr qsizetype defaultLimit = 10000;
    // The engine work one listing may spend, in ICU time-limit steps (each some tens of
    // thousands of matcher operations, a fraction of a millisecond). Enough for an ordinary
    // pattern that scans a 32 MiB note position by position; a pattern that backtracks
    // catastrophically runs out of it within seconds instead of freezing the editor.
    static constexpr qint32 defaultWorkLimit = 16384;

    // Fails with emptyQuery for a query without characters and invalidPattern when the query
    // (or, for a literal query, never) does not compile.
    static Expected<TextSearch, TextSearchError> make(const QString &query, const SearchOptions &options);

    const SearchOptions &options() const { return m_options; }

    // The non-empty matches in text order, at most limit of them. When the work limit runs out
    // (in steps, or the thread's processor time those steps take, about workLimit / 4 ms and at
    // least 50 ms) or cancelled is raised (read at each step), the listing stops there and gives
    // what it has found; *interrupted then says so. The listing begins at from, as the one before
    // would have gone on after its last match.
    QList<TextSearchMatch> matches(const QString &text, qsizetype limit = defaultLimit,
                                   bool *interrupted = nullptr, qint32 workLimit = defaultWorkLimit,
                                   const std::atomic_bool *cancelled = nullptr, qsizetype from = 0) const;

    // The text that replaces match (which must come from matches() of the same text). For a
    // literal search the template is inserted as typed; for a regular expression "$0" is the
    // match, "$1"... its groups, and a backslash makes the next character literal.
    QString replacement(const TextSearchMatch &match, const QString &text, const QString &templ) const;

    // The query with every pattern metacharacter escaped, so that it matches itself only.
    static QString escapedPattern(const QString &literal);

private:
    struct Compiled;
    TextSearch(std::shared_ptr<const Compiled> compiled, const SearchOptions &options);

    std::shared_ptr<const Compiled> m_compiled;
    SearchOptions m_options;
};
