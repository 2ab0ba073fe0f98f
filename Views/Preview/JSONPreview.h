#pragma once

// The formatted view of a JSON note: a collapsible tree of the document under a header with its
// shape and three buttons ("Espandi tutto", "Comprimi", "Formatta testo"), or, for text that is
// not valid JSON, the first fault with the lines around it. Rows open to depth 2 by default; the
// user's own open or closed choices are kept per row path for as long as the preview lives (the
// host makes a new one for another note).
//
// Parsing, the check against the indented form (which decides whether "Formatta testo" can
// change anything) and the rows are computed once per text; opening or closing a row recomputes
// the rows only. The indented copy is written only when the user formats. For a text longer than
// immediateLimit that work runs off the window's thread (a note of a megabyte makes 86,000 rows,
// about 200 ms of work): the tree on show stays until the new one is ready, a newer text or
// choice supersedes the work under way, and the trees taken down are freed there too.

#include "QuilloryCore/JSON/JSONParseError.h"
#include "QuilloryCore/JSON/JSONTreeRow.h"
#include "QuilloryCore/JSON/JSONValue.h"
#include "QuilloryCore/Support/BackgroundWork.h"
#include "QuilloryCore/Support/Expected.h"
#include "Views/Preview/JSONTreeView.h"

#include <QHash>
#include <QWidget>
#include <limits>
#include <optional>

class PreviewHeader;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTextBrowser;

class JSONPreview final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JSONPreview)

public:
    static constexpr int initialDepth = 2;
    // Spaces per level of the indented form.
    static constexpr int indent = 2;
    // Lines shown above and below the faulty one.
    static constexpr qsizetype contextRadius = 6;
    // The invalid view's number column: 16 px of padding, 36 px of numbers and 12 px of gap.
    static constexpr double numberColumnWidth = 64;
    // Texts up to this many characters are parsed and their rows made in the caller's turn: at
    // worst about 8,000 rows, some 15 ms, and no wait for a worker.
    static constexpr qsizetype immediateLimit = 16 * 1024;

    struct ContextLine
    {
        qsizetype number = 0;
        QString text;
        friend bool operator==(const ContextLine &, const ContextLine &) = default;
    };

    explicit JSONPreview(QWidget *parent = nullptr);
    ~JSONPreview() override;

    void setText(const QString &text);
    void setBaseSize(double baseSize);

    bool isValid() const { return m_parsed.hasValue(); }
    QString summary() const;
    const QList<JSONTreeRow> &rows() const;
    bool canFormat() const { return m_canFormat; }
    // How many times a text was parsed.
    int parseCount() const { return m_parseCount; }
    // Whether a tree (or the fault of an invalid text) is being made off the window's thread.
    bool isBuilding() const { return m_building.isRunning(); }

    void expandAll();
    void collapseAll();
    void format();
    void toggle(int row);
    void copyValue(int row);
    void copyPath(int row);

    // The source lines around an error's line (at most contextRadius either side), numbered as
    // the parser counts lines.
    static QList<ContextLine> contextLines(const QString &source, qsizetype errorLine);

Q_SIGNALS:
    // The note's text should become text (the host hands it to the notes model).
    void formatRequested(const QString &text);
    // The text should go on the clipboard.
    void copyRequested(const QString &text);
    // A newly made tree, or the fault of an invalid text, is on show.
    void contentShown();

protected:
    void changeEvent(QEvent *event) override;

private:
    using Parsed = Expected<JSONValue, JSONParseError>;
    // What one piece of work starts from: the text to parse, or the value parsed before.
    struct Job
    {
        QString text;
        std::optional<Parsed> parsed;
        QHash<QString, bool> overrides;
        int defaultDepth = initialDepth;
    };
    struct Built
    {
        std::optional<Parsed> parsed; // only when the job parsed
        bool canFormat = false;
        JSONTreeView::Content content;
    };
    static Built build(const Job &job);

    // Makes the rows again, and parses the text first when reparse is set or a parse is still
    // to be shown.
    void refresh(bool reparse);
    void present(Built built);
    void showInvalid();
    void updateHeader();

    QString m_source;
    bool m_hasText = false;
    Expected<JSONValue, JSONParseError> m_parsed{JSONValue()};
    bool m_canFormat = false;
    // The text has changed and its parse is not on show yet: m_parsed is the previous text's.
    bool m_parsePending = false;
    int m_parseCount = 0;
    double m_baseSize = 13;
    int m_defaultDepth = initialDepth;
    QHash<QString, bool> m_overrides;

    PreviewHeader *m_header = nullptr;
    QPushButton *m_expandButton = nullptr;
    QPushButton *m_collapseButton = nullptr;
    QPushButton *m_formatButton = nullptr;
    QLabel *m_warning = nullptr;
    QStackedWidget *m_stack = nullptr;
    JSONTreeView *m_tree = nullptr;
    // The invalid text's view: its line numbers in a column of their own beside its lines, which
    // scroll sideways without taking the numbers along.
    QWidget *m_invalid = nullptr;
    QTextBrowser *m_invalidNumbers = nullptr;
    QTextBrowser *m_invalidLines = nullptr;
    BackgroundWork m_building{this};
};
