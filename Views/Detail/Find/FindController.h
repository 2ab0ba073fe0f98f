#pragma once

// The state of find and replace and its operations on the text view of the note open in the
// editor. One long-lived object, made by the application delegate and shared by the find bar,
// the editor, the menus and the keyboard controller. It always works on the editor's current
// text view, which it asks for on every operation: the whole text is searched with TextSearch,
// the matches are painted as layout formats of the view's blocks (never part of the text or
// its undo history), the current match is selected and scrolled into view, and replacements go
// through the view's cursor, so that each replace is one step of the note's own undo history.
//
// The counter lists at most TextSearch::defaultLimit matches; "replace all" replaces every
// match, listed afresh without that limit. A search that ran out of its work limit keeps the
// matches it found and says so (isIncomplete).

#include "QuilloryCore/Search/SearchOptions.h"
#include "QuilloryCore/Search/TextSearch.h"
#include "QuilloryCore/Text/TextRange.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class NotesStore;
class QPlainTextEdit;
class QTextDocument;
class ZoomableTextView;

class FindController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FindController)

public:
    // editor gives the editor's current text view (null: none).
    FindController(NotesStore *store, std::function<QPlainTextEdit *()> editor, QObject *parent = nullptr);
    ~FindController() override;

    bool isVisible() const { return m_isVisible; }
    bool showsReplace() const { return m_showsReplace; }
    void setShowsReplace(bool showsReplace);
    const QString &query() const { return m_query; }
    // A different query searches again from the anchor, selecting and revealing the match.
    void setQuery(const QString &query);
    const QString &replacement() const { return m_replacement; }
    void setReplacement(const QString &replacement);
    const SearchOptions &options() const { return m_options; }
    void setOptions(const SearchOptions &options);
    qsizetype matchCount() const { return m_matchCount; }
    std::optional<qsizetype> currentIndex() const { return m_currentIndex; }
    // The search stopped at its work limit: the matches are those found until then.
    bool isIncomplete() const { return m_isIncomplete; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    int fieldFocusToken() const { return m_fieldFocusToken; }
    bool focusesReplaceField() const { return m_focusesReplaceField; }
    // A position of the editor's text from which a search picks its current match.
    qsizetype anchorLocation() const { return m_anchorLocation; }
    void setAnchorLocation(qsizetype location) { m_anchorLocation = location; }
    const QList<TextRange> &results() const { return m_results; }

    // Opens the bar (with the replace row when asked), takes the selection as the query when
    // it is one line, and searches.
    void show(bool replace);
    // Hides the bar, removes the highlights and gives the focus back to the editor.
    void close();
    // Moves the current match by delta, wrapping around; opens the bar first when closed.
    void step(int delta);
    void replaceCurrent();
    void replaceAll();
    // The editor's selection when it can serve as a query: 1 to 500 units, no line break.
    std::optional<QString> selectedSingleLineText() const;
    // Searches again: from start (selecting and revealing the current match), or without one
    // from the editor's selection, leaving it where it is.
    void search(std::optional<qsizetype> start = std::nullopt);

Q_SIGNALS:
    void visibleChanged();
    void showsReplaceChanged();
    void queryChanged();
    void replacementChanged();
    void optionsChanged();
    // Any of the counts changed: matchCount, currentIndex, errorMessage or isIncomplete.
    void resultsChanged();
    void fieldFocusTokenChanged();

private:
    ZoomableTextView *editor() const;
    // The view's text, copied out of its document once per revision: searching again as the
    // query is typed then runs at the engine's speed (copying a 32 MiB note out of its
    // document takes several times longer than searching it).
    const QString &textOf(ZoomableTextView *view);
    void revealCurrent();
    void setResults(qsizetype count, std::optional<qsizetype> current, std::optional<QString> error, bool incomplete);

    QPointer<NotesStore> m_store;
    std::function<QPlainTextEdit *()> m_editor;
    bool m_isVisible = false;
    bool m_showsReplace = false;
    QString m_query;
    QString m_replacement;
    SearchOptions m_options;
    qsizetype m_matchCount = 0;
    std::optional<qsizetype> m_currentIndex;
    bool m_isIncomplete = false;
    std::optional<QString> m_errorMessage;
    int m_fieldFocusToken = 0;
    bool m_focusesReplaceField = false;
    std::optional<TextSearch> m_engine;
    QList<TextRange> m_results;
    QList<TextSearchMatch> m_matches;
    qsizetype m_anchorLocation = 0;
    QPointer<QTextDocument> m_textDocument;
    int m_textRevision = -1;
    QString m_text;
};
