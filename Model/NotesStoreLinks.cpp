// Bringing a given note into view, and following the links clicked in a note's preview: to
// another note, to some other file, or out to the system.

#include "NotesStore.h"

#include "Platform.h"
#include "QuilloryCore/Markdown/MarkdownLinks.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

void NotesStore::reveal(NoteItem *note, bool previewing)
{
    if (!note)
        return;
    setSearchQuery(QString());
    if (note->folder() && m_collapsedFolders.contains(*note->folder()))
        setFolderCollapsed(*note->folder(), false);
    if (!m_multiSelection.isEmpty())
        clearMultiSelection();
    // The size limit of the preview is not applied here: the preview itself tells the user.
    if (previewing && note->format().supportsPreview())
        note->setShowsPreview(true);
    setSelectedID(note->id());
}

OpenURLAction::Result NotesStore::openLink(const QUrl &url, NoteItem *source)
{
    const MarkdownLinks::Target target = MarkdownLinks::target(url);
    if (std::holds_alternative<MarkdownLinks::Anchor>(target))
        return OpenURLAction::Result::discarded;
    if (std::holds_alternative<MarkdownLinks::External>(target))
        return OpenURLAction::Result::systemAction;

    const QString &path = std::get<MarkdownLinks::File>(target).path;
    QString candidate;
    if (path.startsWith(u'/')) {
        candidate = path;
    } else {
        const QString base = source ? QFileInfo(source->url()).absolutePath() : m_fileStore.directory();
        candidate = QDir::cleanPath(base + u'/' + path);
    }

    if (NoteItem *note = linkedNote(candidate, path, source)) {
        reveal(note, source && source->showsPreview() && source->canPreview());
        return OpenURLAction::Result::handled;
    }
    if (QFileInfo::exists(candidate)) {
        // The platform reveals launchers and executables instead of running them.
        m_platform->openUrl(QUrl::fromLocalFile(candidate));
        return OpenURLAction::Result::handled;
    }
    m_platform->beep();
    return OpenURLAction::Result::discarded;
}

NoteItem *NotesStore::linkedNote(const QString &candidate, const QString &writtenPath, const NoteItem *source) const
{
    for (NoteItem *note : m_notes) {
        if (QDir::cleanPath(note->url()) == candidate)
            return note;
    }

    QStringView name(writtenPath);
    while (name.endsWith(u'/'))
        name.chop(1);
    name = name.sliced(name.lastIndexOf(u'/') + 1);
    if (name.isEmpty())
        return nullptr;
    const auto matches = [name](const NoteItem *note) {
        return note->title() == name || QFileInfo(note->url()).fileName() == name;
    };
    const std::optional<QString> sourceFolder = source ? source->folder() : std::nullopt;
    NoteItem *anywhere = nullptr;
    for (NoteItem *note : m_notes) {
        if (!matches(note))
            continue;
        if (note->folder() == sourceFolder)
            return note;
        if (!anywhere)
            anywhere = note;
    }
    return anywhere;
}
