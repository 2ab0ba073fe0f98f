// How notes come into being: an empty new note, a note from the clipboard, a note named after a
// search that found nothing, and files imported from outside; beside them, saving a copy of a
// note elsewhere and the two keys of the search field.

#include "NotesStore.h"

#include "AppSettings.h"
#include "NoteDocument.h"
#include "NoteTextPatch.h"
#include "Platform.h"
#include "QuilloryCore/Files/NoteNaming.h"
#include "QuilloryCore/Text/FormatDetector.h"
#include "QuilloryCore/Text/NoteSnippet.h"
#include "QuilloryCore/Text/NoteTextEncoder.h"

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

namespace {

// A longer text is written beside the window: encoding, writing and hashing 32 MiB held it for
// a tenth of a second.
constexpr qsizetype writtenAtOnceLength = 64 * 1024;

// The search field's trimming: spaces and tabs, never line breaks.
QString trimmedOfSpaces(const QString &text)
{
    const auto isBlank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

NoteItem *NotesStore::makeNote(const std::optional<QString> &title, const QString &contents,
                               const std::optional<NoteFormat> &format, bool showPreview,
                               const std::optional<QString> &folder, const std::optional<NoteText> &prepared)
{
    const QString name = title.value_or(
        NoteNaming::defaultTitle(m_platform->currentDate(), QTimeZone::systemTimeZone()));
    const NoteFormat noteFormat = format.value_or(m_settings->defaultFormat());
    const auto failed = [this](const NoteFileStoreFailure &failure) -> NoteItem * {
        reportFailure(tr("Impossibile creare la nota"), failure.description());
        return nullptr;
    };
    // A long text takes its name with an empty file at once, so that a note made right after
    // cannot take it, and its first save replaces the file with the whole text.
    const bool writtenBeside = contents.size() > writtenAtOnceLength;
    const QByteArray bytes = writtenBeside ? QByteArray() : NoteTextEncoder::encode(contents, {}).bytes;
    const Expected<NoteFileStore::CreatedNote, NoteFileStoreFailure> created =
        files().createNoteUnsynced(name, noteFormat, bytes, folder);
    if (!created)
        return failed(created.error());
    // The file is whole for every reader now; only its flush waits for the disk, which can take
    // a second when the disk is busy.
    flushBesideWindow(created->file);
    // A file made before its facts could be read reaches the model with the next refresh.
    const Expected<NoteFileInfo, NoteFileStoreFailure> info = files().info(created->path);
    if (!info)
        return failed(info.error());

    auto *note = new NoteItem(*info);
    const NoteFileVersion version{info->stamp, {}, NoteFileVersion::digestOf(bytes)};
    if (prepared) {
        note->setFileVersion(version);
        attachText(note, *prepared, NoteSnippet::make(contents, snippetLimit));
    } else {
        attach(contents, note, version);
    }
    note->setShowsPreview(showPreview);
    if (folder && m_collapsedFolders.contains(*folder))
        toggleCollapsed(*folder);
    if (!m_multiSelection.isEmpty())
        clearMultiSelection();
    setSearchQuery(QString());
    insert(note);
    // Before it is shown: the save takes the note's own text, not a document being built.
    if (writtenBeside)
        writeNewNoteBesideWindow(note, contents);
    setSelectedID(note->id());
    requestEditorFocus();
    return note;
}

void NotesStore::createNote(const std::optional<QString> &folder)
{
    makeNote(std::nullopt, QString(), std::nullopt, false, folder);
}

void NotesStore::createNoteFromClipboard()
{
    const std::optional<QString> folder = selectedItem() ? selectedItem()->folder() : std::nullopt;
    const bool detects = m_settings->autoDetectFormat();
    ++m_clipboardNotesWaiting;
    Q_EMIT makingNoteFromClipboardChanged();
    const auto made = [this] {
        --m_clipboardNotesWaiting;
        Q_EMIT makingNoteFromClipboardChanged();
    };
    // Another program's text of megabytes takes a while to come: the note is made when it has.
    m_platform->fetchClipboardText(this, [this, folder, detects, made](const QString &text) {
        if (text.isEmpty()) {
            createNote(folder);
            made();
            return;
        }
        if (text.size() <= writtenAtOnceLength) {
            const std::optional<NoteFormat> format = detects ? FormatDetector::detect(text) : std::nullopt;
            makeNote(std::nullopt, text, format, format.has_value(), folder);
            made();
            return;
        }
        // Finding how 32 MiB end their lines, and narrowing them to one byte a character, held
        // the window for a quarter of a second.
        struct Prepared
        {
            NoteText text;
            std::optional<NoteFormat> format;
        };
        m_clipboardNotes.start(
            [text, detects](const BackgroundWork::Token &) {
                return Prepared{NoteText::fromFileText(text), detects ? FormatDetector::detect(text) : std::nullopt};
            },
            [this, text, folder, made](const Prepared &prepared) {
                makeNote(std::nullopt, text, prepared.format, prepared.format.has_value(), folder, prepared.text);
                made();
            });
    });
}

void NotesStore::importFiles()
{
    const QStringList chosen =
        m_platform->runImportPanel(tr("Importa"), tr("I file verranno copiati nella cartella delle note."));
    if (chosen.isEmpty())
        return;
    // Copying a file of megabytes, and flushing it, held the window for a second on a busy disk:
    // the copies are made beside it, under hidden names until each is whole, and the notes come
    // in with the refresh after the last.
    m_fileWork.start(
        [store = files(), chosen](const BackgroundWork::Token &) {
            QList<Expected<QString, NoteFileStoreFailure>> imported;
            for (const QString &path : chosen)
                imported.append(store.importFile(path));
            return imported;
        },
        [this, chosen](const QList<Expected<QString, NoteFileStoreFailure>> &imported) {
            importsDone(chosen, imported);
        });
}

void NotesStore::importsDone(const QStringList &chosen, const QList<Expected<QString, NoteFileStoreFailure>> &imported)
{
    // A chosen entry that is not a regular file (a pipe, a device) is refused by the file store
    // and reported like any other failure; the others are still imported.
    std::optional<QString> lastImport;
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        if (!imported.at(i)) {
            reportFailure(tr("Impossibile importare «%1»").arg(QFileInfo(chosen.at(i)).fileName()),
                          imported.at(i).error().description());
            continue;
        }
        lastImport = QDir::cleanPath(*imported.at(i));
    }
    refreshFromDisk();
    if (!lastImport)
        return;
    for (NoteItem *note : std::as_const(m_notes)) {
        if (QDir::cleanPath(note->url()) == *lastImport) {
            setSearchQuery(QString());
            setSelectedID(note->id());
            return;
        }
    }
}

void NotesStore::flushBesideWindow(const std::shared_ptr<NoteFileSystem::UnsyncedFile> &file)
{
    m_fileWork.start([file](const BackgroundWork::Token &) { return file->sync(); },
                     [this](const Expected<void, FileSystemError> &synced) {
                         // The file is whole for every reader; that it may not be on the disk is told as the
                         // creation failing.
                         if (!synced)
                             reportFailure(tr("Impossibile creare la nota"),
                                           NoteFileStoreFailure(synced.error()).description());
                     });
}

void NotesStore::finishFileWork()
{
    m_fileWork.finishAll();
}

namespace {

// What a copy saved elsewhere writes: the text as the note's own save takes it (the last save's
// text and the stretches edited since), put together beside the window. Read out of the
// document, a note of 32 MiB held the window for a sixth of a second. Where the document cannot
// tell the edited stretches (a paste going on, a text the program replaced) the whole text is
// read as the note's save reads it.
struct CopiedText
{
    std::optional<NoteTextPatch> tracked;
    QString whole;

    static CopiedText of(const NoteItem &note)
    {
        NoteDocument *document = note.builtDocument();
        if (!document)
            return {NoteTextPatch::untracked(note.text()), {}};
        if (!document->isPasting()) {
            if (std::optional<NoteTextPatch> tracked = document->trackedSnapshot())
                return {std::move(tracked), {}};
        }
        return {std::nullopt, note.textForSave()};
    }

    // Waits for the text a save on its way is putting together, when the snapshot starts from it.
    QString fileText() const
    {
        return tracked ? NoteDocument::withLineEnding(tracked->documentText(), tracked->lineEnding()) : whole;
    }
};

} // namespace

void NotesStore::saveSelectedAs()
{
    if (!readForCommand(selectedItem()))
        return;
    // The panel runs an event loop, where a refresh may drop the note: it is found again after.
    const QUuid id = selectedItem()->id();
    const std::optional<QString> path = m_platform->runSavePanel(QFileInfo(selectedItem()->url()).fileName());
    if (!path || path->isEmpty())
        return;
    const QString failure = tr("Impossibile salvare «%1»").arg(QFileInfo(*path).fileName());
    NoteItem *note = item(id);
    if (!note) {
        reportFailure(failure, tr("La nota non c'è più: non è stato scritto nulla."));
        return;
    }
    // Its text may have been dropped meanwhile too (a file grown past the read limit).
    if (!readForCommand(note)) {
        reportFailure(failure, note->loadError().value_or(QString()));
        return;
    }
    // The copy gets the text on screen, unsaved edits included; the note itself is untouched.
    // Encoding, writing and flushing a long text held the window for most of a second on a busy
    // disk: they go beside it, and the file lands whole or not at all.
    m_fileWork.start(
        [store = files(), text = CopiedText::of(*note), target = *path,
         encoding = note->fileVersion().encoding](const BackgroundWork::Token &) {
            const Expected<NoteFileVersion, NoteFileStoreFailure> written =
                store.write(text.fileText(), target, encoding);
            return written ? std::optional<NoteFileStoreFailure>() : std::optional(written.error());
        },
        [this, failure](const std::optional<NoteFileStoreFailure> &failed) {
            if (failed)
                reportFailure(failure, failed->description());
        });
}

void NotesStore::commitSearch()
{
    const QString query = trimmedOfSpaces(m_searchQuery);
    const QList<NoteItem *> visible = visibleNotes();
    if (visible.isEmpty() && !query.isEmpty()) {
        const std::optional<QString> folder = selectedItem() ? selectedItem()->folder() : std::nullopt;
        makeNote(query, QString(), std::nullopt, false, folder);
        return;
    }
    NoteItem *selected = selectedItem();
    if (!selected || !visible.contains(selected))
        setSelectedID(visible.isEmpty() ? std::nullopt : std::optional<QUuid>(visible.first()->id()));
    setSearchQuery(QString());
    requestEditorFocus();
}

void NotesStore::cancelSearch()
{
    if (m_searchQuery.isEmpty())
        requestEditorFocus();
    else
        setSearchQuery(QString());
}
