// The sidebar's grouping of the notes, the visible order derived from it, and the date a row
// shows.

#include "NotesStore.h"

#include "AppSettings.h"
#include "FolderNameHash.h"
#include "Platform.h"
#include "QuilloryCore/Files/NoteSortOrder.h"
#include "QuilloryCore/Search/CaseFoldSearch.h"
#include "QuilloryCore/Support/ParallelLoop.h"
#include "QuilloryCore/Text/NoteDateGroup.h"

#include <QLocale>
#include <QTimeZone>
#include <unordered_map>

namespace {

// Space separators and tabs only: a query is never trimmed of line breaks.
QStringView trimmedQuery(QStringView query)
{
    const auto isBlank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = query.size();
    while (start < end && isBlank(query[start]))
        ++start;
    while (end > start && isBlank(query[end - 1]))
        --end;
    return query.sliced(start, end - start);
}

bool matches(const NoteItem *note, const QString &query)
{
    return CaseFoldSearch::contains(NoteItem::titleInPath(note->url()), query)
            || (note->isLoaded() && note->text().contains(query, Qt::CaseInsensitive));
}

// The notes, in their order, that hold the query in their title or kept text. The texts are
// searched on the thread pool too: a new query reads every kept text, over a hundred megabytes
// in a large folder.
QList<NoteItem *> matchingNotes(const QList<NoteItem *> &notes, const QString &query)
{
    struct Candidate
    {
        QString path;
        NoteText text;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(size_t(notes.size()));
    for (const NoteItem *note : notes)
        candidates.push_back({note->url(), note->isLoaded() ? note->text() : NoteText()});
    std::vector<char> found(candidates.size());
    // Slices of a few hundred texts (a few megabytes) are worth handing to another thread.
    constexpr qsizetype grain = 256;
    ParallelLoop::run(qsizetype(candidates.size()), grain, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            const Candidate &candidate = candidates[size_t(i)];
            found[size_t(i)] = CaseFoldSearch::contains(NoteItem::titleInPath(candidate.path), query)
                    || candidate.text.contains(query, Qt::CaseInsensitive);
        }
    });
    QList<NoteItem *> results;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        if (found[size_t(i)])
            results.append(notes[i]);
    }
    return results;
}

} // namespace

QDateTime NotesStore::displayDate(const NoteItem *note) const
{
    return m_settings->sortOrder() == NoteSortOrder::created ? note->created() : note->modified();
}

QList<SidebarSection> NotesStore::sidebarSections() const
{
    const NoteSortOrder order = m_settings->sortOrder();
    const bool byDate = order == NoteSortOrder::created || order == NoteSortOrder::modified;
    const QDateTime now = m_platform->currentDate();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // Date groups ("Oggi", "Ieri", ...) move at midnight even when nothing else changed.
    const QDate today = byDate ? now.toTimeZone(zone).date() : QDate();
    if (m_sectionsCache && m_sectionsCacheDay == today)
        return *m_sectionsCache;

    QList<SidebarSection> sections;
    const QStringView query = trimmedQuery(m_searchQuery);
    if (!query.isEmpty()) {
        sections.append({SidebarSection::Kind::makePlain(), searchResults(query.toString())});
    } else {
        std::unordered_map<QStringView, qsizetype, FolderNameHash> folderIndex;
        for (const QString &folder : m_folders) {
            folderIndex.emplace(folder, sections.size());
            sections.append({SidebarSection::Kind::makeFolder(folder), {}});
        }
        QList<NoteItem *> topLevel;
        for (NoteItem *note : m_notes) {
            const std::optional<QString> &folder = note->folder();
            if (!folder) {
                topLevel.append(note);
                continue;
            }
            const auto index = folderIndex.find(*folder);
            if (index != folderIndex.end())
                sections[index->second].items.append(note);
        }
        if (!topLevel.isEmpty()) {
            if (byDate) {
                const QLocale locale;
                for (NoteItem *note : std::as_const(topLevel)) {
                    const QString title = NoteDateGroup::title(displayDate(note), now, zone, locale);
                    if (sections.isEmpty() || sections.last().kind != SidebarSection::Kind::makeGroup(title))
                        sections.append({SidebarSection::Kind::makeGroup(title), {}});
                    sections.last().items.append(note);
                }
            } else if (!m_folders.isEmpty()) {
                sections.append({SidebarSection::Kind::makeGroup(tr("Note")), topLevel});
            } else {
                sections.append({SidebarSection::Kind::makePlain(), topLevel});
            }
        }
    }
    m_sectionsCache = sections;
    m_sectionsCacheDay = today;
    return sections;
}

QList<NoteItem *> NotesStore::searchResults(const QString &query) const
{
    QList<NoteItem *> results;
    if (m_lastSearch && m_lastSearch->query == query) {
        // The same query: only the texts that changed are searched again.
        QSet<NoteItem *> matched(m_lastSearch->results.cbegin(), m_lastSearch->results.cend());
        for (NoteItem *note : std::as_const(m_lastSearch->changed)) {
            if (matches(note, query))
                matched.insert(note);
            else
                matched.remove(note);
        }
        for (NoteItem *note : m_notes) {
            if (matched.contains(note))
                results.append(note);
        }
    } else if (m_lastSearch && m_lastSearch->changed.isEmpty()
               && query.contains(m_lastSearch->query, Qt::CaseInsensitive)) {
        // A note that holds the longer query holds the shorter one: only the last results can
        // match.
        results = matchingNotes(m_lastSearch->results, query);
    } else {
        results = matchingNotes(m_notes, query);
    }
    m_lastSearch = LastSearch{query, results, {}};
    return results;
}

void NotesStore::noteTextChanged(NoteItem *note, bool arrived)
{
    const QStringView query = trimmedQuery(m_searchQuery);
    if (query.isEmpty()) {
        // The last results no longer say which notes hold their query: the next search, even
        // one typed further, reads every text again.
        m_lastSearch.reset();
        return;
    }
    // A text arriving for a note listed by its title changes nothing on screen.
    if (arrived && note->title().contains(query, Qt::CaseInsensitive))
        return;
    if (arrived && !note->text().contains(query, Qt::CaseInsensitive))
        return;
    if (m_lastSearch)
        m_lastSearch->changed.insert(note);
    m_sectionsCache.reset();
    Q_EMIT sidebarSectionsChanged();
}

QList<NoteItem *> NotesStore::visibleNotes() const
{
    QList<NoteItem *> visible;
    visible.reserve(m_notes.size());
    for (const SidebarSection &section : sidebarSections()) {
        if (section.kind.kind == SidebarSection::Kind::folder && m_collapsedFolders.contains(section.kind.text))
            continue;
        visible.append(section.items);
    }
    return visible;
}

QList<NoteItem *> NotesStore::notesInFolder(const std::optional<QString> &folder) const
{
    QList<NoteItem *> result;
    for (NoteItem *note : m_notes) {
        if (note->folder() == folder)
            result.append(note);
    }
    return result;
}
