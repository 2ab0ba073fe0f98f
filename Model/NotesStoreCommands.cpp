// Commands on existing notes: format changes and JSON reformatting, copying, stepping through the
// visible notes, the preview switch, renaming, moving to the Trash and the text handed to Tarq,
// with the hand-made order that follows file names.

#include "NotesStore.h"

#include "AppSettings.h"
#include "ContinuationBlocks.h"
#include "EditorAccess.h"
#include "NoteTextPatch.h"
#include "Platform.h"
#include "QuilloryCore/Files/NoteSortOrder.h"
#include "QuilloryCore/JSON/JSONFormatter.h"
#include "QuilloryCore/JSON/JSONParser.h"

#include <QFileInfo>
#include <QTextDocument>

void NotesStore::changeFormat(NoteItem *note, NoteFormat format)
{
    if (!note || note->format() == format)
        return;
    if (deferUntilSaved(note, [this, format](NoteItem *saved, bool) { changeFormatOfFile(saved, format); }))
        return;
    save(note);
    changeFormatOfFile(note, format);
}

void NotesStore::changeFormatOfFile(NoteItem *note, NoteFormat format)
{
    if (note->format() == format)
        return;
    const QString oldFileName = QFileInfo(note->url()).fileName();
    const Expected<QString, NoteFileStoreFailure> url = files().changeFormat(note->url(), format);
    if (!url) {
        reportFailure(tr("Impossibile cambiare il formato di «%1»").arg(note->title()), url.error().description());
        return;
    }
    note->setUrl(*url);
    renameInOrder(note, oldFileName);
    if (!format.supportsPreview() && note->showsPreview())
        note->setShowsPreview(false);
}

void NotesStore::reformatJSON(bool pretty)
{
    NoteItem *note = selectedItem();
    if (!readForCommand(note))
        return;
    const QString text = note->plainText();
    const Expected<JSONValue, JSONParseError> value = JSONParser::parse(text);
    if (!value) {
        reportFailure(tr("Il testo non è un JSON valido"), value.error().description());
        return;
    }
    const QString formatted = pretty ? JSONFormatter::prettyPrinted(*value, 2) : JSONFormatter::minified(*value);
    if (formatted != text)
        replaceText(note, formatted);
    if (note->format() != NoteFormat::json)
        changeFormat(note, NoteFormat::json);
}

void NotesStore::copySelectedContent()
{
    NoteItem *note = selectedItem();
    if (!readForCommand(note))
        return;
    m_platform->setClipboardText(note->plainText());
}

void NotesStore::selectVisible(qsizetype index)
{
    const QList<NoteItem *> visible = visibleNotes();
    if (index >= 0 && index < visible.size())
        setSelectedID(visible.at(index)->id());
}

void NotesStore::selectAdjacent(int offset)
{
    const QList<NoteItem *> visible = visibleNotes();
    if (visible.isEmpty())
        return;
    const qsizetype count = visible.size();
    const NoteItem *selected = selectedItem();
    const qsizetype current = selected ? visible.indexOf(selected) : -1;
    qsizetype next;
    if (current >= 0)
        next = ((current + offset) % count + count) % count;
    else
        next = offset < 0 ? count - 1 : 0;
    setSelectedID(visible.at(next)->id());
}

void NotesStore::togglePreview()
{
    NoteItem *note = selectedItem();
    // Whether a text still on its way is short enough for a preview is not known before it is
    // all there.
    if (note && note->isAwaitingText())
        readForCommand(note);
    if (!note || !note->canPreview()) {
        m_platform->beep();
        return;
    }
    note->setShowsPreview(!note->showsPreview());
    if (!note->showsPreview())
        requestEditorFocus();
}

void NotesStore::rename(NoteItem *note, const QString &title)
{
    const QString trimmed = title.trimmed();
    if (!note || trimmed.isEmpty() || trimmed == note->title())
        return;
    // A note whose save fails is renamed all the same: its edits stay in memory and are
    // written under the new name by the next save.
    if (deferUntilSaved(note, [this, trimmed](NoteItem *saved, bool) { renameFile(saved, trimmed); }))
        return;
    save(note);
    renameFile(note, trimmed);
}

void NotesStore::renameFile(NoteItem *note, const QString &trimmed)
{
    if (trimmed == note->title())
        return;
    const QString oldFileName = QFileInfo(note->url()).fileName();
    const Expected<QString, NoteFileStoreFailure> url = files().rename(note->url(), trimmed);
    if (!url) {
        reportFailure(tr("Impossibile rinominare «%1»").arg(note->title()), url.error().description());
        return;
    }
    note->setUrl(*url);
    renameInOrder(note, oldFileName);
    if (m_settings->sortOrder() == NoteSortOrder::title)
        resort();
}

void NotesStore::renameInOrder(NoteItem *note, const QString &oldFileName)
{
    const QString key = SidebarLayout::key(note->folder());
    const auto order = m_noteOrder.find(key);
    const QString newFileName = QFileInfo(note->url()).fileName();
    if (order == m_noteOrder.end() || !order->contains(oldFileName) || oldFileName == newFileName)
        return;
    SidebarLayout layout = currentLayout();
    layout.renameNote(oldFileName, newFileName, note->folder());
    m_noteOrder = layout.noteOrder;
    persistLayout();
}

void NotesStore::moveToTrash(const QList<NoteItem *> &notes)
{
    // Sets, not list searches: a multi-selection may hold every note of a large folder.
    QList<NoteItem *> targets;
    QSet<const NoteItem *> targetSet;
    for (NoteItem *note : notes) {
        if (contains(note) && !targetSet.contains(note)) {
            targets.append(note);
            targetSet.insert(note);
        }
    }
    // What goes to the Trash must hold the user's last edits: a note whose save failed stays,
    // with the save's message showing.
    targets.removeIf([this](NoteItem *note) {
        return deferUntilSaved(note, [this](NoteItem *saved, bool savedAll) {
            if (savedAll)
                trashSaved({saved});
        });
    });
    trashSaved(targets);
}

void NotesStore::trashSaved(const QList<NoteItem *> &targets)
{
    if (targets.isEmpty())
        return;
    const QSet<const NoteItem *> targetSet(targets.cbegin(), targets.cend());

    // The place of the first visible target, taken before anything goes.
    std::optional<qsizetype> firstPlace;
    const QList<NoteItem *> visibleBefore = visibleNotes();
    for (qsizetype i = 0; i < visibleBefore.size(); ++i) {
        if (targetSet.contains(visibleBefore.at(i))) {
            firstPlace = i;
            break;
        }
    }

    QList<NoteItem *> trashed;
    for (NoteItem *note : targets) {
        if (!save(note))
            continue;
        const Expected<void, NoteFileStoreFailure> moved = files().moveToTrash(note->url());
        if (!moved) {
            reportFailure(tr("Impossibile spostare «%1» nel Cestino").arg(note->title()), moved.error().description());
            continue;
        }
        note->saveTask().cancel();
        trashed.append(note);
    }
    if (trashed.isEmpty())
        return;

    NoteItem *selected = selectedItem();
    const bool selectionTrashed = selected && trashed.contains(selected);
    remove(trashed);

    SidebarLayout layout = currentLayout();
    bool orderChanged = false;
    for (const NoteItem *note : std::as_const(trashed)) {
        const QString fileName = QFileInfo(note->url()).fileName();
        if (m_noteOrder.value(SidebarLayout::key(note->folder())).contains(fileName)) {
            layout.removeNote(fileName, note->folder());
            orderChanged = true;
        }
    }
    if (orderChanged) {
        m_noteOrder = layout.noteOrder;
        persistLayout();
    }

    if (!selectionTrashed)
        return;
    const QList<NoteItem *> visible = visibleNotes();
    if (firstPlace && !visible.isEmpty())
        setSelectedID(visible.at(std::min(*firstPlace, visible.size() - 1))->id());
    else if (!visible.isEmpty())
        setSelectedID(visible.first()->id());
    else if (!m_notes.isEmpty())
        setSelectedID(m_notes.first()->id());
    else
        setSelectedID(std::nullopt);
}

std::optional<NotesStore::TextToShare> NotesStore::textToShare(NoteItem *note) const
{
    if (!note || !note->isLoaded())
        return std::nullopt;
    const NoteDocument *document = note->builtDocument();
    const qsizetype length = note->textLength();
    TextRange range{0, length};
    bool isSelection = false;
    const bool previewing = note->showsPreview() && note->canPreview();
    if (!previewing && document && m_editorAccess && m_editorAccess->shownDocument() == document->textDocument()) {
        const TextRange selected = m_editorAccess->selectedRange();
        const qsizetype start = std::clamp<qsizetype>(selected.location, 0, length);
        const qsizetype selectedLength = std::clamp<qsizetype>(selected.length, 0, length - start);
        if (selectedLength > 0) {
            range = {start, selectedLength};
            isSelection = true;
        }
    }
    // The whole text is put together only when it is sent, off the main thread: read out of the
    // document here, a note of 32 MiB held the window for a second when the panel opened. The
    // note's kept text while no edit has made it stale, else the document's tracked snapshot;
    // the document itself only where neither tells the text.
    if (const std::optional<NoteText> kept = note->currentKeptText())
        return TextToShare{ShareableText(*kept, range.location, range.length), isSelection};
    if (document) {
        if (std::optional<NoteTextPatch> snapshot = document->trackedSnapshot())
            return TextToShare{ShareableText(*std::move(snapshot), range.location, range.length), isSelection};
    }
    if (isSelection && document) {
        ContinuationBlocks &blocks = ContinuationBlocks::of(document->textDocument());
        return TextToShare{blocks.text(blocks.toDocument(range.location), blocks.toDocument(range.end(), false)), true};
    }
    return TextToShare{note->plainText().mid(range.location, range.length), isSelection};
}
