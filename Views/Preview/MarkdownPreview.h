#pragma once

// The formatted, read-only page of a Markdown note: the note's blocks laid out as one
// selectable document in a column of at most maxColumnWidth, centred in wider windows. Links
// stay clickable in the selectable text: an in-page anchor ("#heading") scrolls to its heading,
// any other link is signalled by openLinkRequested (the host hands it to the notes model).
//
// The window never waits for a page, whatever the note holds. A long text is parsed and made
// into the page's plan off the main thread (the page on show stays until the new one is ready;
// a newer text or the preview's end drops the work; meanwhile a first page shows the text's
// beginning); the plan is then written into the page a
// piece of bounded work per turn of the event loop, the first screen first. What the document
// does not hold (quote bars, list markers, code blocks' frames and labels, tables' grids) is
// painted beside the text, for the visible lines only. A code block is as wide as the column: a
// longer line scrolls sideways inside its own block (horizontal wheel, or Shift with the wheel),
// never the page; so does a table wider than the column. Copying table rows gives their cells'
// text, a tab between cells and a line per row.
//
// The text is planned once per setText with a different text; a new base size or appearance
// writes the page again from the plan without parsing again.

#include "MarkdownDocument.h"
#include "MarkdownPagePlan.h"
#include "QuilloryCore/Support/BackgroundWork.h"

#include <QHash>
#include <QTextBrowser>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>

class MarkdownPreview final : public QTextBrowser
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MarkdownPreview)

public:
    static constexpr int maxColumnWidth = 720;
    static constexpr int horizontalPadding = 32;
    static constexpr int verticalPadding = 26;
    // The work (characters and table cells) written into the page per turn of the event loop:
    // laid out at once, it stays well within a frame.
    static constexpr qsizetype stepBudget = 4000;
    // A turn of the event loop writes pieces of this much work until it has spent
    // turnBudget, counted with whatever else ran in the same wait (an old page freed, a
    // second zoom step): a long list's 4,000 characters took 30 ms under load, half of it
    // Qt's layout.
    static constexpr qsizetype pieceBudget = 500;
    static constexpr std::chrono::milliseconds turnBudget{12};
    // Texts up to this length are planned at once on the main thread: it takes less than a
    // millisecond, and the page then never shows empty.
    static constexpr qsizetype immediatePlanLimit = 20'000;
    // While a longer text is planned, the first page shows about this much of its beginning:
    // more than a screen, planned on the main thread in a few milliseconds.
    static constexpr qsizetype firstPageLength = 6'000;
    // A width change lays a page longer than this out again in steps of relayoutBudget
    // characters between turns of the event loop: left to Qt, the layout of the whole page
    // comes back in steps that double up to 200,000 characters at once, so only a page of a
    // step or two is left to it.
    static constexpr qsizetype relayoutBudget = 16'000;
    static constexpr qsizetype relayoutLimit = 2 * relayoutBudget;

    explicit MarkdownPreview(QWidget *parent = nullptr);
    ~MarkdownPreview() override;

    void setText(const QString &text);
    void setBaseSize(double baseSize);
    double baseSize() const { return m_baseSize; }

    // The plan of the page on show (of the text's beginning while a long text's own plan is
    // made, when there was no page to keep showing); null for no text.
    const MarkdownPagePlan *plan() const { return m_plan.get(); }
    // Whether a text's plan is being made off the main thread.
    bool isPlanning() const { return m_planning.isRunning(); }
    // The anchors of the headings on the page so far.
    const MarkdownDocument::Anchors &anchors() const;
    // Writes (or, after a width change, lays out again) the next piece of the page now, as the
    // next turn of the event loop would; false when there is nothing left to do.
    bool writeStep();
    // Writes the rest of the page now.
    void completePage();
    bool isPageComplete() const;
    // Whether the page is being laid out again in steps after a width change.
    bool isRelayingOut() const { return m_relayoutFrom >= 0; }
    // The work the last piece written held (none for a step that only laid the page out again).
    qsizetype lastStepCost() const { return m_lastStepCost; }
    // How many times a text was planned (a repaint or a resize never plans).
    int parseCount() const { return m_parseCount; }
    // How far a code block or a table (by its box, MarkdownPageItem::box) is scrolled
    // sideways, in pixels.
    double sidewaysScroll(int box) const { return m_sidewaysScroll.value(box); }

    // Acts on a clicked link: scrolls to an anchor of this page (nothing for an unknown one)
    // or asks for any other link to be opened (openLinkRequested).
    void followLink(const QUrl &url);

Q_SIGNALS:
    // A link that leads off this page.
    void openLinkRequested(const QUrl &url);
    // A new text's page has started (its first piece is on show).
    void pageStarted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    struct Box;

    void startPlan();
    void deliver(std::shared_ptr<const MarkdownPagePlan> plan);
    void rebuild();
    void writeMore();
    // Writes up to budget of work and lays it out; false when the page is complete.
    bool writePiece(qsizetype budget);
    void retireOldPages();
    void startRelayout();
    // Lays the next relayoutBudget characters out at the new width; false once the page is
    // laid out to its end.
    bool relayoutStep();
    void scrollToPendingAnchor();
    void updateMargins(QTextDocument *page);
    // Paints what the document does not hold for the visible part of the page: under the text
    // (code backgrounds, tables' grids) or over it (bars, markers, code frames and labels).
    void paintDecorations(QPainter &painter, bool underText);
    void paintTableGrids(QPainter &painter, const QList<Box> &boxes);
    // The visible code blocks and tables, in viewport coordinates.
    QList<Box> visibleBoxes() const;
    // The code block or table under a viewport point, if any.
    std::optional<Box> boxAt(const QPointF &point) const;
    // A mouse event over a block scrolled sideways, moved to where its text is laid out.
    std::unique_ptr<QMouseEvent> boxAdjusted(QMouseEvent *event) const;

    QString m_text;
    bool m_hasText = false;
    std::shared_ptr<const MarkdownPagePlan> m_plan;
    BackgroundWork m_planning{this};
    std::unique_ptr<MarkdownDocument::Writer> m_writer;
    QTimer *m_writeTimer = nullptr;
    // Pages replaced by a new one, freed on another thread at the next turn.
    QList<QTextDocument *> m_oldPages;
    QTimer *m_retireTimer = nullptr;
    QString m_pendingAnchor;
    QHash<int, double> m_sidewaysScroll;
    // The block a mouse press began in: its drag keeps that block's offset.
    int m_pressedBox = -1;
    double m_baseSize = 13;
    int m_parseCount = 0;
    qsizetype m_lastStepCost = 0;
    bool m_rebuilding = false;
    // The last turn of writing gave way to other work of the same wait.
    bool m_yieldedTurn = false;
    // The page shows the plan of the text's beginning while the whole text's is made.
    bool m_isPartialPlan = false;
    // After a width change of a long page: where its layout has reached (-1 when it is not
    // being laid out again), and the text position that was at the top of the view, scrolled
    // back to once it is laid out (-1 once it is; until then the view stays empty).
    qsizetype m_relayoutFrom = -1;
    qsizetype m_relayoutTarget = -1;
};
