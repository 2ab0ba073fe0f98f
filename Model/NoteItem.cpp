/*
 * A note file's entry: its location, dates and folder, plus its text, held either as a kept copy
 * (m_text) or in a NoteDocument that is built lazily and owned by the item. The kept copy counts
 * as current while no contents change has marked it stale and the text document's revision equals
 * m_keptRevision; text() refreshes it from the document otherwise. Loading runs through
 * awaitText(), optionally showHead()/dropHead(), then setText() or setDocument(); until then
 * document() returns null. Changes to url, dates, folder, revision and document reach the observer
 * before the matching signal, while snippet, character count, dirty, preview and load error only
 * emit signals.
 */
#include "NoteItem.h"

#include "NoteItemObserver.h"

#include <QTextDocument>

namespace {

// The position of the dot that starts the extension of a file name, or -1. A leading dot
// starts no extension.
qsizetype extensionDot(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? dot : -1;
}

// The part after the last slash; with no slash lastIndexOf gives -1, so the whole path is
// returned.
QStringView fileName(QStringView path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

// Only the nanoseconds beyond the millisecond are kept; created has them only when given, modified
// only when the stamp is valid, else both are 0.
NoteItem::NoteItem(const NoteFileInfo &info, QObject *parent)
    : QObject(parent)
    , m_id(QUuid::createUuid())
    , m_url(info.url)
    , m_created(info.created)
    , m_modified(info.modified)
    , m_createdNanoseconds(info.createdNanoseconds ? NoteFileStamp::nanosecondsBeyondMillisecond(*info.createdNanoseconds) : 0)
    , m_modifiedNanoseconds(info.stamp.isValid() ? NoteFileStamp::nanosecondsBeyondMillisecond(info.stamp.modifiedNanoseconds) : 0)
    , m_folder(info.folder)
    , m_knownModificationDate(info.modified)
    , m_fileVersion{info.stamp, {}, std::nullopt}
{
}

NoteItem::~NoteItem() = default;

QString NoteItem::titleOfFile(const QString &path)
{
    return titleInPath(path).toString();
}

// For example "notes/a.b.md" gives "a.b", while "notes/.hidden" keeps ".hidden" since its dot is
// at 0.
QStringView NoteItem::titleInPath(QStringView path)
{
    const QStringView name = fileName(path);
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? name : name.left(dot);
}

NoteFormat NoteItem::formatOfFile(const QString &path)
{
    const QStringView name = fileName(path);
    const qsizetype dot = extensionDot(name);
    // With no extension an empty view is passed; "notes/a.md" passes "md".
    return NoteFormat::fromFileExtension(dot < 0 ? QStringView() : name.mid(dot + 1));
}

QString NoteItem::title() const
{
    return titleOfFile(m_url);
}

NoteFormat NoteItem::format() const
{
    return formatOfFile(m_url);
}

bool NoteItem::canPreview() const
{
    // The limit is inclusive: a count equal to previewCharacterLimit still previews.
    return format().supportsPreview() && m_characterCount <= previewCharacterLimit;
}

void NoteItem::setUrl(const QString &url)
{
    if (url == m_url)
        return;
    // Derived values are taken before the url changes so that afterwards only those that really
    // differ are signalled.
    const QString oldTitle = title();
    const NoteFormat oldFormat = format();
    const bool oldCanPreview = canPreview();
    m_url = url;
    const bool newTitle = title() != oldTitle;
    if (newTitle)
        m_titleKey.reset();
    tellObserver(Change::url);
    Q_EMIT urlChanged();
    if (newTitle)
        Q_EMIT titleChanged();
    if (format() != oldFormat)
        Q_EMIT formatChanged();
    if (canPreview() != oldCanPreview)
        Q_EMIT canPreviewChanged();
}

void NoteItem::setCreated(const QDateTime &created, qint32 nanoseconds)
{
    // A call that changes only the nanoseconds still counts as a change.
    if (created == m_created && nanoseconds == m_createdNanoseconds)
        return;
    m_created = created;
    m_createdNanoseconds = nanoseconds;
    tellObserver(Change::created);
    Q_EMIT createdChanged();
}

void NoteItem::setModified(const QDateTime &modified, qint32 nanoseconds)
{
    if (modified == m_modified && nanoseconds == m_modifiedNanoseconds)
        return;
    m_modified = modified;
    m_modifiedNanoseconds = nanoseconds;
    tellObserver(Change::modified);
    Q_EMIT modifiedChanged();
}

void NoteItem::setDates(const NoteFileInfo &info)
{
    // The same derivation of nanoseconds as in the constructor, so a refresh from file info
    // matches a freshly built item.
    setCreated(info.created,
               info.createdNanoseconds ? NoteFileStamp::nanosecondsBeyondMillisecond(*info.createdNanoseconds) : 0);
    setModified(info.modified, info.stamp.isValid()
                                   ? NoteFileStamp::nanosecondsBeyondMillisecond(info.stamp.modifiedNanoseconds)
                                   : 0);
}

void NoteItem::setFolder(const std::optional<QString> &folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    tellObserver(Change::folder);
    Q_EMIT folderChanged();
}

void NoteItem::setSnippet(const QString &snippet)
{
    if (snippet == m_snippet)
        return;
    m_snippet = snippet;
    Q_EMIT snippetChanged();
}

void NoteItem::setCharacterCount(qsizetype count)
{
    if (count == m_characterCount)
        return;
    // The character count feeds canPreview(), so the old answer is needed to tell whether it
    // flipped.
    const bool oldCanPreview = canPreview();
    m_characterCount = count;
    Q_EMIT characterCountChanged();
    if (canPreview() != oldCanPreview)
        Q_EMIT canPreviewChanged();
}

void NoteItem::setDirty(bool dirty)
{
    if (dirty == m_dirty)
        return;
    m_dirty = dirty;
    Q_EMIT dirtyChanged();
}

void NoteItem::setShowsPreview(bool showsPreview)
{
    if (showsPreview == m_showsPreview)
        return;
    m_showsPreview = showsPreview;
    Q_EMIT showsPreviewChanged();
}

void NoteItem::setLoadError(const std::optional<QString> &error)
{
    if (error == m_loadError)
        return;
    m_loadError = error;
    Q_EMIT loadErrorChanged();
}

void NoteItem::incrementRevision()
{
    // No equality check: every call tells the observer and emits.
    ++m_revision;
    tellObserver(Change::revision);
    Q_EMIT revisionChanged();
}

void NoteItem::setText(const NoteText &text, const NoteDocument::LayoutFactory &makeLayout)
{
    // The factory is kept even when the document is dropped, for displayDocument() to build one
    // later.
    m_makeLayout = makeLayout;
    m_text = text;
    m_textStale = false;
    m_loaded = true;
    m_awaitingText = false;
    // Only a document waiting for text is filled; any other is discarded, and the next
    // displayDocument() rebuilds from the kept copy.
    if (m_document && m_document->isAwaitingText()) {
        // A view shows this document and may hold keys for it: the text goes in there.
        m_document->buildFrom(m_text);
        m_keptRevision = m_document->textDocument()->revision();
    } else {
        m_document.reset();
    }
    tellObserver(Change::document);
    Q_EMIT documentChanged();
}

void NoteItem::awaitText(const NoteDocument::LayoutFactory &makeLayout)
{
    // Once loaded there is nothing to wait for; the factory is not even replaced.
    if (m_loaded)
        return;
    m_makeLayout = makeLayout;
    // exchange returns the old flag, so repeated calls only refresh the factory and signal once.
    if (std::exchange(m_awaitingText, true))
        return;
    tellObserver(Change::document);
    Q_EMIT documentChanged();
}

void NoteItem::stopAwaitingText()
{
    m_awaitingText = false;
    // A loaded item's document holds real text and stays; only the empty placeholder of an
    // unfinished load is dropped.
    if (m_loaded || !m_document)
        return;
    m_document.reset();
    tellObserver(Change::document);
    Q_EMIT documentChanged();
}

void NoteItem::showHead(const NoteText &head)
{
    // The head is shown only in a placeholder still waiting; a filled document is left alone.
    if (m_awaitingText && m_document && m_document->isAwaitingText())
        m_document->showHead(head);
}

void NoteItem::dropHead()
{
    if (m_awaitingText && m_document && m_document->isAwaitingText())
        m_document->awaitText();
}

NoteText NoteItem::text() const
{
    // text() is const, so m_text, m_textStale and m_keptRevision are refreshed as a cache; an
    // incomplete document gives its pending text instead of its contents.
    if (!hasCurrentText()) {
        m_text = m_document->isComplete()
                ? NoteText::fromDocumentText(m_document->text(), m_document->lineEnding())
                : m_document->pendingText();
        m_textStale = false;
        m_keptRevision = m_document->textDocument()->revision();
    }
    return m_text;
}

bool NoteItem::hasCurrentText() const
{
    // While the document is incomplete its revision is not compared, only the stale flag counts.
    return !m_document
            || (!m_textStale
                && (!m_document->isComplete() || m_document->textDocument()->revision() == m_keptRevision));
}

QString NoteItem::plainText() const
{
    return m_document ? m_document->text() : m_text.toString();
}

QString NoteItem::textForSave() const
{
    // What is written holds the whole paste (see NoteDocument::textForSave()) and the whole of
    // a replacement going in by slices.
    if (m_document)
        m_document->finishSlicedEdit();
    return m_document ? m_document->textForSave() : m_text.textForSave();
}

void NoteItem::keepSavedText(const NoteText &text)
{
    // Without a complete document the saved text is not kept: an incomplete one has no stable
    // revision to tie it to.
    if (!m_document || !m_document->isComplete())
        return;
    m_text = text;
    m_textStale = false;
    m_keptRevision = m_document->textDocument()->revision();
}

void NoteItem::dropStaleText()
{
    if (hasCurrentText())
        return;
    // Frees the stale copy's contents but keeps its line ending for a later rebuild.
    m_text = NoteText::fromDocumentText(QString(), m_text.lineEnding());
    // Stale for good, until text() reads the document again: the revision alone would not say
    // so should an undo bring it back to the one the text was kept at.
    m_textStale = true;
}

qsizetype NoteItem::textLength() const
{
    return m_document ? m_document->length() : m_text.length();
}

bool NoteItem::matchesFileText(const QString &fileText) const
{
    // The kept copy, while current, answers without taking the whole text out of the document.
    if (const std::optional<NoteText> kept = currentKeptText())
        return NoteDocument::fileTextMatches(fileText, *kept);
    // currentKeptText() is empty only when a document exists, so dereferencing it here cannot meet
    // null.
    return m_document->matchesFileText(fileText);
}

bool NoteItem::matchesFileText(const NoteText &fileText) const
{
    if (const std::optional<NoteText> kept = currentKeptText())
        return NoteDocument::textsMatch(fileText, *kept);
    return m_document->matchesFileText(fileText);
}

std::optional<NoteText> NoteItem::currentKeptText() const
{
    // A kept copy with a different line ending than the document's would compare wrongly, so it is
    // not offered.
    if (m_document && (!hasCurrentText() || m_text.lineEnding() != m_document->lineEnding()))
        return std::nullopt;
    return m_text;
}

NoteDocument *NoteItem::document() const
{
    if (!m_loaded)
        return nullptr;
    NoteDocument *document = displayDocument();
    // Unlike displayDocument(), this also completes the document before handing it out.
    if (document)
        document->complete();
    return document;
}

NoteDocument *NoteItem::displayDocument() const
{
    // Called from const methods, hence const_cast; the new document is built from the kept copy
    // with its line ending, so both agree at this revision.
    if (!m_document && m_loaded) {
        auto *self = const_cast<NoteItem *>(this);
        self->adoptDocument(std::make_unique<NoteDocument>(QString(), m_text.lineEnding(), m_makeLayout));
        m_document->buildFrom(m_text);
        m_textStale = false;
        m_keptRevision = m_document->textDocument()->revision();
    } else if (!m_document && isAwaitingText()) {
        auto *self = const_cast<NoteItem *>(this);
        self->adoptDocument(std::make_unique<NoteDocument>(QString(), NoteDocument::LineEnding::lf, m_makeLayout));
        m_document->awaitText();
        m_keptRevision = m_document->textDocument()->revision();
    }
    return m_document.get();
}

void NoteItem::setDocument(std::unique_ptr<NoteDocument> document)
{
    // A null document returns the item to unloaded with an empty kept copy.
    m_loaded = document != nullptr;
    m_awaitingText = false;
    // The kept copy is taken from the document before adoption, so the revision recorded in
    // adoptDocument() matches it.
    m_text = document ? NoteText::fromDocumentText(document->text(), document->lineEnding()) : NoteText();
    m_textStale = false;
    adoptDocument(std::move(document));
    tellObserver(Change::document);
    Q_EMIT documentChanged();
}

void NoteItem::adoptDocument(std::unique_ptr<NoteDocument> document)
{
    // The item owns it: a QObject parent would delete it a second time.
    Q_ASSERT(!document || !document->parent());
    m_document = std::move(document);
    if (!m_document)
        return;
    m_keptRevision = m_document->textDocument()->revision();
    // Any change, the program's included, makes the kept copy stale; the slices of a text being
    // put in are that text (a replacement meanwhile marks it stale itself), and once it is all
    // in the kept copy is current again. Keys played into the part arrived change it.
    followTextDocument();
    connect(m_document.get(), &NoteDocument::textDocumentReplaced, this, &NoteItem::followTextDocument);
    // Once all slices are in, the revision reached is the one the kept copy stands for, unless a
    // real change made it stale meanwhile.
    connect(m_document.get(), &NoteDocument::completed, this, [this] {
        if (!m_textStale)
            m_keptRevision = m_document->textDocument()->revision();
    });
    connect(m_document.get(), &NoteDocument::textEdited, this, [this] {
        tellObserver(Change::textEdited);
        Q_EMIT textEdited();
    });
    connect(m_document.get(), &NoteDocument::textReplaced, this, &NoteItem::textReplaced);
    connect(m_document.get(), &NoteDocument::heldInputPlayed, this, [this] { tellObserver(Change::heldInputPlayed); });
    connect(m_document.get(), &NoteDocument::longStepReplayStarts, this,
            [this] { tellObserver(Change::longStepReplayStarts); });
}

void NoteItem::followTextDocument()
{
    // Connected again each time the document replaces its QTextDocument, so staleness follows the
    // current one.
    connect(m_document->textDocument(), &QTextDocument::contentsChange, this, [this] {
        // Programmatic changes in an incomplete document are slices of the text already kept and
        // leave it current.
        if (m_document->isComplete() || !m_document->isChangingProgrammatically())
            m_textStale = true;
    });
}

void NoteItem::reloadFileText(const QString &fileText)
{
    reloadFileText(NoteText::fromFileText(fileText));
}

void NoteItem::reloadFileText(const NoteText &fileText)
{
    // replaceAll() changes the contents, so the flag and revision are set only after it,
    // overriding the stale mark it caused.
    if (m_document)
        m_document->replaceAll(fileText);
    // The kept copy is the file's text, as after a load: whoever reads the note's text next
    // does not take it out of the document whole.
    m_text = fileText;
    m_textStale = false;
    if (m_document) {
        m_keptRevision = m_document->textDocument()->revision();
        return;
    }
    // The item emits textReplaced itself only when it has no document.
    Q_EMIT textReplaced();
}

void NoteItem::replaceText(const QString &text)
{
    if (m_document) {
        m_document->replaceText(text);
        // The document will hold text the kept copy does not, so the copy is marked stale until
        // text() reads it again.
        m_textStale = true;
        return;
    }
    // Without a document the text is brought to document form and keeps the previous line ending.
    m_text = NoteText::fromDocumentText(NoteDocument::documentForm(text), m_text.lineEnding());
    Q_EMIT textReplaced();
}

void NoteItem::tellObserver(Change change)
{
    // With no observer set, changes are only signalled.
    if (m_observer)
        m_observer->noteItemChanged(this, change);
}
