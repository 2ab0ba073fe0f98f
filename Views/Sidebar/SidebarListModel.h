#pragma once

// The sidebar's rows as a flat Qt list model: the notes model's sections flattened into
// headers and notes (SidebarRow), with each shown note's texts (NoteRowTexts) worked out when
// first asked for and kept.
//
// It never resets. When the sections change it computes the new row list and applies the
// difference as removals, moves and insertions (a wholesale reorder, such as a new sort order,
// as one layout change), so that the list keeps its scroll position, hover and selection. Bursts
// of section changes are gathered and applied once when control returns to the event loop, or
// at once through applyPendingChanges(). A change to one note (its file name, snippet or dates)
// recomputes that note's texts only and repaints its row only. The date texts are dropped at
// midnight, when "14:05" becomes "ieri".
//
// What it leaves to others: the drawing (SidebarItemDelegate) and every action (SidebarView,
// through the notes model).

#include "NoteRowTexts.h"
#include "SidebarRow.h"
#include "Model/ScheduledTask.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <optional>

class AppSettings;
class NoteItem;
class NotesStore;

class SidebarListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarListModel)

public:
    SidebarListModel(NotesStore *store, AppSettings *settings, QObject *parent = nullptr);
    ~SidebarListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // The display role gives a header's text or a note's title.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const QList<SidebarRow> &rows() const { return m_rows; }
    const SidebarRow &row(int index) const { return m_rows.at(index); }
    // The texts of a note row, computed on first use; empty ones for a note no longer in the
    // notes model.
    const NoteRowTexts &texts(int index) const;
    // Whether a note row looks selected: one of a multi-selection of two or more notes, else
    // the selected note while no folder header holds the keyboard cursor.
    bool isHighlighted(int index) const;

    // The row of a note or of a folder header; -1 when none is shown.
    int rowOfNote(const QUuid &id) const;
    int rowOfFolder(const QString &name) const;

    // Applies the sections' latest state now instead of at the next turn of the event loop.
    void applyPendingChanges();
    bool hasPendingChanges() const { return m_changesPending; }
    // Drops the date texts when the day is no longer the one they were made on, and regroups.
    // Called at midnight and when the application becomes active: a timer on the monotonic
    // clock stands still while the computer sleeps.
    void dayMayHaveChanged();

    // Turns the rows into next by removals, moves (or one layout change) and insertions, then
    // reports rows whose contents changed. A key repeated in next keeps its first row only.
    void setRows(QList<SidebarRow> next);

    // Above this many rows out of place, a reorder is one layout change instead of single moves.
    static constexpr qsizetype moveLimit = 32;

private:
    void scheduleChanges();
    // Each says whether it changed the rows' order or number.
    // When next is the rows with one of them moved (a saved note going to the top of its
    // folder), moves that row and answers true; found without hashing every row.
    bool moveOneRow(const QList<SidebarRow> &next);
    bool removeRowsNotIn(const QHash<SidebarRow::Key, qsizetype> &next);
    bool reorderRows(const QHash<SidebarRow::Key, qsizetype> &next);
    bool insertRowsFrom(const QList<SidebarRow> &next);
    void updateChangedRows(const QList<SidebarRow> &next);
    void reindex();
    void emitRowsChanged(const QList<int> &rows);

    void observe(NoteItem *note) const;
    void forgetNote(const QUuid &id);
    void noteTextsChanged(const QUuid &id);
    void dropAllTexts();
    void highlightChanged();
    QSet<QUuid> highlightedNotes() const;
    bool updateDay();
    void scheduleMidnight();

    NotesStore *const m_store;
    AppSettings *const m_settings;
    QList<SidebarRow> m_rows;
    QHash<SidebarRow::Key, int> m_rowOfKey;
    bool m_changesPending = false;
    // A zero timer, not a posted call: Qt runs it only once the events posted meanwhile are
    // dealt with, so the rows of ten thousand notes follow in a wait of their own rather than in
    // the one of the command that changed the notes (a move, a new sort order, a Trash).
    QTimer m_changesTimer;

    // Texts of the note rows shown so far; the notes they came from are observed.
    mutable QHash<QUuid, NoteRowTexts> m_texts;
    mutable QSet<QUuid> m_observed;
    QSet<QUuid> m_highlighted;
    // The day the date texts were made on, in the system's time zone.
    QDate m_textsDay;
    ScheduledTask m_midnight;
};
