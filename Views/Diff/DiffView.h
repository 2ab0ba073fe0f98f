#pragma once

// The line comparison of two notes in the detail pane: a header with the two names, a swap
// button, the change counts, the choice of layout, a switch that shows every line and a close
// button; below it a notice while the comparison is worked out, a notice that the notes are
// identical, or the rows with the overview ruler. The comparison runs off the main thread (see
// DiffComputation); the view only decides how its rows are shown. A different pair, or the same
// pair the other way round, starts the view afresh: side by side, folded, no run opened.

#include "DiffRowsView.h"

#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <memory>

class ComparedTexts;
class DiffComputation;
class DiffStatsView;
class NoteItem;
class NotePill;
class NotesStore;
class OverviewRuler;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QStackedWidget;
class QToolButton;

class DiffView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiffView)

public:
    using Mode = DiffRowsView::Mode;

    explicit DiffView(NotesStore *store, QWidget *parent = nullptr);
    ~DiffView() override;

    // Shows the comparison of the two notes at the editor's text size.
    void setComparison(NoteItem *oldNote, NoteItem *newNote, double baseSize);
    // No pair on show: the work in flight stops.
    void clearComparison();

    // The label of a layout, which is also its name.
    static QString modeTitle(Mode mode);
    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    bool showsAllLines() const { return m_showsAllLines; }
    void setShowsAllLines(bool showsAll);
    const QSet<qsizetype> &expanded() const { return m_expanded; }
    // Opens the folded run whose first row has this id, for the rest of the view's life.
    void expand(qsizetype firstRow);

    // The comparison on show; null while it is being worked out.
    std::shared_ptr<const ComparedTexts> texts() const { return m_texts; }
    DiffComputation *computation() const { return m_computation; }
    DiffRowsView *rowsView() const { return m_rows; }
    OverviewRuler *ruler() const { return m_ruler; }

private:
    QWidget *buildHeader();
    void resetStates();
    void showPending();
    void showResult();
    void updateTitles();
    void updateEntries();

    NotesStore *const m_store;
    DiffComputation *m_computation = nullptr;
    QPointer<NoteItem> m_old;
    QPointer<NoteItem> m_new;
    QUuid m_oldID;
    QUuid m_newID;
    double m_baseSize = 13;
    Mode m_mode = Mode::sideBySide;
    bool m_showsAllLines = false;
    QSet<qsizetype> m_expanded;
    std::shared_ptr<const ComparedTexts> m_texts;

    NotePill *m_oldPill = nullptr;
    NotePill *m_newPill = nullptr;
    DiffStatsView *m_stats = nullptr;
    QAbstractButton *m_sideBySideButton = nullptr;
    QAbstractButton *m_unifiedButton = nullptr;
    QCheckBox *m_allLines = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_pendingPage = nullptr;
    QWidget *m_identicalPage = nullptr;
    QWidget *m_rowsPage = nullptr;
    DiffRowsView *m_rows = nullptr;
    OverviewRuler *m_ruler = nullptr;
};
