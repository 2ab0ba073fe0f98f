#include "SidebarListModel.h"

#include "Model/AppSettings.h"
#include "Model/NoteItem.h"
#include "Model/NotesStore.h"
#include "Model/Platform.h"

#include <QTimer>
#include <algorithm>

namespace {

// Marks one longest strictly increasing run of values (patience sorting, n log n): the rows it
// marks already stand in the right order relative to each other and need not move.
QList<bool> longestIncreasing(const QList<qsizetype> &values)
{
    const qsizetype n = values.size();
    QList<qsizetype> tails;       // index of the smallest tail of an increasing run of each length
    QList<qsizetype> previous(n, -1);
    for (qsizetype i = 0; i < n; ++i) {
        const auto place = std::lower_bound(tails.begin(), tails.end(), values[i],
                                            [&values](qsizetype index, qsizetype value) { return values[index] < value; });
        if (place != tails.begin())
            previous[i] = *(place - 1);
        if (place == tails.end())
            tails.append(i);
        else
            *place = i;
    }
    QList<bool> marked;
    marked.resize(n);
    for (qsizetype i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = previous[i])
        marked[i] = true;
    return marked;
}

} // namespace

SidebarListModel::SidebarListModel(NotesStore *store, AppSettings *settings, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
    , m_settings(settings)
    , m_rows(SidebarRow::rowsFor(store->sidebarSections(), store->collapsedFolders()))
    , m_highlighted(highlightedNotes())
    , m_textsDay(store->platform().currentDate().toTimeZone(QTimeZone::systemTimeZone()).date())
{
    reindex();
    m_changesTimer.setSingleShot(true);
    m_changesTimer.setInterval(0);
    connect(&m_changesTimer, &QTimer::timeout, this, &SidebarListModel::applyPendingChanges);
    connect(m_store, &NotesStore::sidebarSectionsChanged, this, &SidebarListModel::scheduleChanges);
    connect(m_store, &NotesStore::collapsedFoldersChanged, this, &SidebarListModel::scheduleChanges);
    // The row's date is the creation or the modification date, after the sort order.
    connect(m_settings, &AppSettings::sortOrderChanged, this, &SidebarListModel::dropAllTexts);
    for (auto signal : {&NotesStore::selectedIDChanged, &NotesStore::multiSelectionChanged,
                        &NotesStore::selectedFolderChanged}) {
        connect(m_store, signal, this, &SidebarListModel::highlightChanged);
    }
    scheduleMidnight();
}

SidebarListModel::~SidebarListModel() = default;

int SidebarListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SidebarListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const SidebarRow &row = m_rows.at(index.row());
    if (row.kind == SidebarRow::note)
        return texts(index.row()).title;
    // A screen reader announces a folder header as a folder, not as a bare name among notes.
    if (row.kind == SidebarRow::folderHeader && role == Qt::AccessibleTextRole)
        return tr("Cartella %1").arg(row.text);
    return row.text;
}

const NoteRowTexts &SidebarListModel::texts(int index) const
{
    static const NoteRowTexts none;
    const SidebarRow &row = m_rows.at(index);
    if (row.kind != SidebarRow::note)
        return none;
    const auto cached = m_texts.constFind(row.noteID);
    if (cached != m_texts.constEnd())
        return *cached;
    NoteItem *note = m_store->item(row.noteID);
    // A note just dropped from the model whose row goes with the next update.
    if (!note)
        return none;
    observe(note);
    const QDateTime now = m_store->platform().currentDate();
    return *m_texts.insert(row.noteID, NoteRowTexts::make(*note, m_store->displayDate(note), now,
                                                          QTimeZone::systemTimeZone(), QLocale()));
}

bool SidebarListModel::isHighlighted(int index) const
{
    const SidebarRow &row = m_rows.at(index);
    return row.kind == SidebarRow::note && m_highlighted.contains(row.noteID);
}

int SidebarListModel::rowOfNote(const QUuid &id) const
{
    return m_rowOfKey.value(SidebarRow::Key{SidebarRow::note, QString(), id}, -1);
}

int SidebarListModel::rowOfFolder(const QString &name) const
{
    return m_rowOfKey.value(SidebarRow::Key{SidebarRow::folderHeader, name, QUuid()}, -1);
}

// --- Following the sections ---

void SidebarListModel::scheduleChanges()
{
    if (m_changesPending)
        return;
    m_changesPending = true;
    // Loading, refreshing and preloading change many notes in a row: one update for all.
    m_changesTimer.start();
}

void SidebarListModel::applyPendingChanges()
{
    if (!m_changesPending)
        return;
    m_changesPending = false;
    m_changesTimer.stop();
    updateDay();
    setRows(SidebarRow::rowsFor(m_store->sidebarSections(), m_store->collapsedFolders()));
}

namespace {

bool sameKey(const SidebarRow &a, const SidebarRow &b)
{
    return a.kind == b.kind && a.noteID == b.noteID && a.text == b.text;
}

} // namespace

void SidebarListModel::setRows(QList<SidebarRow> next)
{
    // Most updates (a save, an edit during no search) leave every row where it was.
    const bool sameKeys = next.size() == m_rows.size()
        && std::equal(next.cbegin(), next.cend(), m_rows.cbegin(), sameKey);
    if (sameKeys || moveOneRow(next)) {
        updateChangedRows(next);
        return;
    }

    QHash<SidebarRow::Key, qsizetype> positions;
    positions.reserve(next.size());
    bool repeated = false;
    for (qsizetype i = 0; i < next.size(); ++i) {
        const SidebarRow::Key key = next[i].key();
        if (positions.contains(key))
            repeated = true;
        else
            positions.insert(key, i);
    }
    // A note listed twice would give two rows one identity: the first one stays.
    if (repeated) {
        QList<SidebarRow> unique;
        for (qsizetype i = 0; i < next.size(); ++i) {
            if (positions.value(next[i].key()) == i)
                unique.append(next[i]);
        }
        next = unique;
        positions.clear();
        for (qsizetype i = 0; i < next.size(); ++i)
            positions.insert(next[i].key(), i);
    }

    const bool removed = removeRowsNotIn(positions);
    const bool moved = reorderRows(positions);
    const bool inserted = insertRowsFrom(next);
    if (removed || moved || inserted)
        reindex();
    updateChangedRows(next);
}

bool SidebarListModel::moveOneRow(const QList<SidebarRow> &next)
{
    const qsizetype n = m_rows.size();
    if (next.size() != n)
        return false;
    qsizetype first = 0;
    while (first < n && sameKey(m_rows[first], next[first]))
        ++first;
    qsizetype last = n - 1;
    while (last > first && sameKey(m_rows[last], next[last]))
        --last;
    if (last <= first)
        return false;
    // Between the first and the last row that differ, next holds the same rows shifted by one
    // place, with the row from one end at the other end.
    const auto shifted = [&](qsizetype nextStart, qsizetype rowsStart) {
        return std::equal(next.cbegin() + nextStart, next.cbegin() + nextStart + (last - first),
                          m_rows.cbegin() + rowsStart, sameKey);
    };
    qsizetype from = 0;
    qsizetype to = 0;
    if (sameKey(next[first], m_rows[last]) && shifted(first + 1, first)) {
        from = last;
        to = first;
    } else if (sameKey(next[last], m_rows[first]) && shifted(first, first + 1)) {
        from = first;
        to = last;
    } else {
        return false;
    }
    beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(to > from ? to + 1 : to));
    m_rows.move(from, to);
    endMoveRows();
    for (qsizetype i = first; i <= last; ++i)
        m_rowOfKey.insert(m_rows[i].key(), int(i));
    return true;
}

bool SidebarListModel::removeRowsNotIn(const QHash<SidebarRow::Key, qsizetype> &next)
{
    const qsizetype before = m_rows.size();
    QList<bool> kept(before);
    qsizetype runs = 0;
    for (qsizetype i = 0; i < before; ++i) {
        kept[i] = next.contains(m_rows[i].key());
        if (!kept[i] && (i == 0 || kept[i - 1]))
            ++runs;
    }
    if (runs == 0)
        return false;

    if (runs > moveLimit) {
        // A search typed further leaves the results scattered through the old ones: removing
        // thousands of runs one by one shifts the rest of the list and relays out the view each
        // time. One pass instead, with the view's persistent indexes (hover, rename field's row)
        // carried to their new rows and those of removed rows dropped.
        Q_EMIT layoutAboutToBeChanged();
        QList<int> newRow(before, -1);
        qsizetype size = 0;
        for (qsizetype i = 0; i < before; ++i) {
            if (!kept[i]) {
                if (m_rows[i].kind == SidebarRow::note)
                    forgetNote(m_rows[i].noteID);
                continue;
            }
            newRow[i] = int(size);
            if (size != i)
                m_rows[size] = std::move(m_rows[i]);
            ++size;
        }
        m_rows.resize(size);
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex &index : from) {
            const int row = index.isValid() ? newRow[index.row()] : -1;
            to.append(row >= 0 ? createIndex(row, index.column()) : QModelIndex());
        }
        changePersistentIndexList(from, to);
        Q_EMIT layoutChanged();
        return true;
    }

    // From the end, one contiguous run at a time, so the rows before each run keep their indexes.
    qsizetype last = before - 1;
    while (last >= 0) {
        if (kept[last]) {
            --last;
            continue;
        }
        qsizetype first = last;
        while (first > 0 && !kept[first - 1])
            --first;
        beginRemoveRows(QModelIndex(), int(first), int(last));
        for (qsizetype i = first; i <= last; ++i) {
            if (m_rows[i].kind == SidebarRow::note)
                forgetNote(m_rows[i].noteID);
        }
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }
    return true;
}

bool SidebarListModel::reorderRows(const QHash<SidebarRow::Key, qsizetype> &next)
{
    const qsizetype n = m_rows.size();
    QList<qsizetype> target(n);
    bool inOrder = true;
    for (qsizetype i = 0; i < n; ++i) {
        target[i] = next.value(m_rows[i].key());
        inOrder = inOrder && (i == 0 || target[i - 1] < target[i]);
    }
    if (inOrder)
        return false;

    QList<bool> settled = longestIncreasing(target);
    QList<qsizetype> misplaced;
    for (qsizetype i = 0; i < n; ++i) {
        if (!settled[i])
            misplaced.append(target[i]);
    }

    if (misplaced.size() > moveLimit) {
        // A new sort order or the like: one reorder, with the view's persistent indexes (current
        // row, hover) carried along.
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        QList<qsizetype> order(n);
        for (qsizetype i = 0; i < n; ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&target](qsizetype a, qsizetype b) { return target[a] < target[b]; });
        QList<int> newRow(n);
        QList<SidebarRow> reordered;
        reordered.reserve(n);
        for (qsizetype i = 0; i < n; ++i) {
            newRow[order[i]] = int(i);
            reordered.append(m_rows[order[i]]);
        }
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex &index : from)
            to.append(index.isValid() ? createIndex(newRow[index.row()], index.column()) : QModelIndex());
        m_rows = reordered;
        changePersistentIndexList(from, to);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        return true;
    }

    // Few rows out of place (a renamed or re-dated note, a folder moved by one): move each one
    // before the first settled row that must follow it. The settled rows stay in order, so once
    // every row is settled the whole list is.
    std::sort(misplaced.begin(), misplaced.end());
    for (const qsizetype wanted : std::as_const(misplaced)) {
        const qsizetype from = target.indexOf(wanted);
        qsizetype before = 0;
        while (before < n && !(settled[before] && target[before] > wanted))
            ++before;
        if (before == from + 1) {
            settled[from] = true;
            continue;
        }
        beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(before));
        const qsizetype to = before > from ? before - 1 : before;
        m_rows.move(from, to);
        target.move(from, to);
        settled.move(from, to);
        settled[to] = true;
        endMoveRows();
    }
    return true;
}

bool SidebarListModel::insertRowsFrom(const QList<SidebarRow> &next)
{
    // The rows left are those of next that were already shown, in next's order: what lies
    // between them in next is new.
    const qsizetype before = m_rows.size();
    m_rows.reserve(next.size());
    qsizetype shown = 0;
    qsizetype i = 0;
    while (i < next.size()) {
        if (shown < m_rows.size() && m_rows[shown].key() == next[i].key()) {
            ++shown;
            ++i;
            continue;
        }
        const SidebarRow::Key resume = shown < m_rows.size() ? m_rows[shown].key() : SidebarRow::Key{};
        qsizetype end = i;
        while (end < next.size() && (shown == m_rows.size() || !(next[end].key() == resume)))
            ++end;
        beginInsertRows(QModelIndex(), int(shown), int(shown + end - i - 1));
        // In place: a search cleared brings back a run between each two results, and copying
        // the whole list for each run cost 20 ms with ten thousand notes.
        m_rows.insert(shown, end - i, SidebarRow());
        std::copy(next.cbegin() + i, next.cbegin() + end, m_rows.begin() + shown);
        endInsertRows();
        shown += end - i;
        i = end;
    }
    return m_rows.size() != before;
}

void SidebarListModel::updateChangedRows(const QList<SidebarRow> &next)
{
    Q_ASSERT(next.size() == m_rows.size());
    QList<int> changed;
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (!(m_rows[i] == next[i])) {
            m_rows[i] = next[i];
            changed.append(int(i));
        }
    }
    emitRowsChanged(changed);
}

void SidebarListModel::reindex()
{
    m_rowOfKey.clear();
    m_rowOfKey.reserve(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rowOfKey.insert(m_rows[i].key(), int(i));
}

void SidebarListModel::emitRowsChanged(const QList<int> &rows)
{
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    qsizetype start = 0;
    while (start < sorted.size()) {
        qsizetype end = start + 1;
        while (end < sorted.size() && sorted[end] <= sorted[end - 1] + 1)
            ++end;
        Q_EMIT dataChanged(index(sorted[start]), index(sorted[end - 1]));
        start = end;
    }
}

// --- Texts of single notes ---

void SidebarListModel::observe(NoteItem *note) const
{
    const QUuid id = note->id();
    if (m_observed.contains(id))
        return;
    m_observed.insert(id);
    auto *self = const_cast<SidebarListModel *>(this);
    // What the texts are made of; folder, order and grouping arrive as section changes.
    for (auto signal : {&NoteItem::urlChanged, &NoteItem::snippetChanged, &NoteItem::createdChanged,
                        &NoteItem::modifiedChanged}) {
        connect(note, signal, self, [self, id] { self->noteTextsChanged(id); });
    }
}

void SidebarListModel::forgetNote(const QUuid &id)
{
    m_texts.remove(id);
    if (!m_observed.remove(id))
        return;
    if (NoteItem *note = m_store->item(id))
        disconnect(note, nullptr, this, nullptr);
}

void SidebarListModel::noteTextsChanged(const QUuid &id)
{
    if (!m_texts.remove(id))
        return;
    const int row = rowOfNote(id);
    if (row >= 0)
        Q_EMIT dataChanged(index(row), index(row));
}

void SidebarListModel::dropAllTexts()
{
    // Only rows whose texts were asked for can show old ones. A change over every row would make
    // the list view work out each row's rectangle to find what to repaint: with ten thousand
    // notes 15 ms, in the same turn as the new order's sort.
    QList<int> shown;
    shown.reserve(m_texts.size());
    for (auto cached = m_texts.cbegin(); cached != m_texts.cend(); ++cached) {
        const int row = rowOfNote(cached.key());
        if (row >= 0)
            shown.append(row);
    }
    m_texts.clear();
    std::sort(shown.begin(), shown.end());
    for (qsizetype first = 0; first < shown.size();) {
        qsizetype last = first;
        while (last + 1 < shown.size() && shown[last + 1] == shown[last] + 1)
            ++last;
        Q_EMIT dataChanged(index(shown[first]), index(shown[last]));
        first = last + 1;
    }
}

// --- Selection look ---

QSet<QUuid> SidebarListModel::highlightedNotes() const
{
    const QList<QUuid> &multi = m_store->multiSelection();
    if (multi.size() >= 2)
        return QSet<QUuid>(multi.cbegin(), multi.cend());
    if (m_store->selectedFolder() || !m_store->selectedID())
        return {};
    return {*m_store->selectedID()};
}

void SidebarListModel::highlightChanged()
{
    const QSet<QUuid> now = highlightedNotes();
    QList<int> changed;
    const auto collect = [this, &changed](const QSet<QUuid> &ids, const QSet<QUuid> &unless) {
        for (const QUuid &id : ids) {
            const int row = unless.contains(id) ? -1 : rowOfNote(id);
            if (row >= 0)
                changed.append(row);
        }
    };
    collect(now, m_highlighted);
    collect(m_highlighted, now);
    m_highlighted = now;
    emitRowsChanged(changed);
}

// --- The day ---

bool SidebarListModel::updateDay()
{
    const QDate today = m_store->platform().currentDate().toTimeZone(QTimeZone::systemTimeZone()).date();
    if (today == m_textsDay)
        return false;
    m_textsDay = today;
    dropAllTexts();
    return true;
}

void SidebarListModel::dayMayHaveChanged()
{
    // "14:05" becomes "ieri", and the date groups move on.
    if (updateDay())
        scheduleChanges();
    scheduleMidnight();
}

void SidebarListModel::scheduleMidnight()
{
    Platform &platform = m_store->platform();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime now = platform.currentDate();
    const QDateTime midnight(now.toTimeZone(zone).date().addDays(1), QTime(0, 0), zone);
    const auto delay = std::chrono::milliseconds(std::max<qint64>(now.msecsTo(midnight), 0) + 1);
    m_midnight.schedule(platform, delay, this, [this] { dayMayHaveChanged(); });
}
