#pragma once

// One note file of the running application: where the file is, its dates and folder, what the
// sidebar shows of it, whether it has unsaved edits, and once its text is read, the text. A
// loaded note keeps only its text (NoteText, about its size on disk) until something needs a
// text document: the document is built on the first call of document(), which is the note's
// first display, and the note's undo history starts there. The model keeps the same object for a file across refreshes, so identity
// matters; `id` is made afresh for each item and never stored. Every property notifies only on
// a real change; the derived title, format and canPreview notify when their value moves.
// Reading and writing files, saving and scheduling belong to the notes model.

#include "NoteDocument.h"
#include "NoteText.h"
#include "ScheduledTask.h"
#include "QuilloryCore/Files/NoteFileInfo.h"
#include "QuilloryCore/Files/NoteFileVersion.h"
#include "QuilloryCore/Files/NoteFormat.h"
#include "QuilloryCore/Files/NoteSortKey.h"

#include <QCollatorSortKey>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

class NoteItemObserver;

class NoteItem final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteItem)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QDateTime created READ created WRITE setCreated NOTIFY createdChanged)
    Q_PROPERTY(QDateTime modified READ modified WRITE setModified NOTIFY modifiedChanged)
    Q_PROPERTY(QString snippet READ snippet WRITE setSnippet NOTIFY snippetChanged)
    Q_PROPERTY(qsizetype characterCount READ characterCount WRITE setCharacterCount NOTIFY characterCountChanged)
    Q_PROPERTY(bool dirty READ isDirty WRITE setDirty NOTIFY dirtyChanged)
    Q_PROPERTY(bool showsPreview READ showsPreview WRITE setShowsPreview NOTIFY showsPreviewChanged)
    Q_PROPERTY(qint64 revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(bool canPreview READ canPreview NOTIFY canPreviewChanged)

public:
    // Notes longer than this (UTF-16 code units) show no formatted preview: the previews parse
    // and lay out the whole text at once.
    static constexpr qsizetype previewCharacterLimit = 1'000'000;

    // A fresh id; url, dates and folder from the listing; the known modification date is the
    // listing's; no text yet. The size is not used.
    explicit NoteItem(const NoteFileInfo &info, QObject *parent = nullptr);
    ~NoteItem() override;

    QUuid id() const { return m_id; }

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    QDateTime created() const { return m_created; }
    // nanoseconds: those beyond the date's millisecond, which only the sort orders look at.
    void setCreated(const QDateTime &created, qint32 nanoseconds = 0);
    QDateTime modified() const { return m_modified; }
    void setModified(const QDateTime &modified, qint32 nanoseconds = 0);
    // Both dates of a listing, to the nanosecond.
    void setDates(const NoteFileInfo &info);
    // The first-level note folder holding the file; absent at the top level.
    const std::optional<QString> &folder() const { return m_folder; }
    void setFolder(const std::optional<QString> &folder);
    QString snippet() const { return m_snippet; }
    void setSnippet(const QString &snippet);
    // Length of the loaded text in UTF-16 code units; 0 before loading.
    qsizetype characterCount() const { return m_characterCount; }
    void setCharacterCount(qsizetype count);
    bool isDirty() const { return m_dirty; }
    void setDirty(bool dirty);
    bool showsPreview() const { return m_showsPreview; }
    void setShowsPreview(bool showsPreview);
    // The description of the last failure to read the file.
    std::optional<QString> loadError() const { return m_loadError; }
    void setLoadError(const std::optional<QString> &error);
    // Grows by one whenever the text is replaced from outside the editor, so that an editor
    // showing the note takes the new text.
    qint64 revision() const { return m_revision; }
    void incrementRevision();

    // Whether the file's text has been read (or the note was made with one).
    bool isLoaded() const { return m_loaded; }
    // Gives the note its text, dropping a document built from an earlier one; always notifies
    // (documentChanged). makeLayout is handed to the document when it is built.
    void setText(const NoteText &text, const NoteDocument::LayoutFactory &makeLayout = {});
    // The note's text as it is now, edits included; empty before loading. Reading it after an
    // edit copies the text out of the document once.
    NoteText text() const;
    // Whether text() is a plain copy now, with no document to read (no edit since the kept
    // text was last refreshed).
    bool hasCurrentText() const;
    // The same as one string with "\n" line ends, and as written to disk; copied straight from
    // the document when there is one.
    QString plainText() const;
    QString textForSave() const;
    // The text a save just wrote, which the document holds unchanged: kept as the note's text
    // without reading it back out of the document.
    void keepSavedText(const NoteText &text);
    // Lets go of the kept text when an edit has made it stale (text() reads the document again
    // then): the save about to start is left the only holder of the last saved text, and edits
    // it where it is instead of copying it into fresh memory.
    void dropStaleText();
    // Length of the text in UTF-16 code units.
    qsizetype textLength() const;
    // Whether a file's text says nothing new (as NoteDocument::matchesFileText).
    bool matchesFileText(const QString &fileText) const;
    bool matchesFileText(const NoteText &fileText) const;
    // The note's text when a copy of it is kept current (with the document's line-ending style),
    // so that it can be read without taking it out of the document; none otherwise.
    std::optional<NoteText> currentKeptText() const;
    // The loaded text as a whole document, built from the text on the first call (a document
    // still being built is completed at once); null until the file has been read, even while a
    // document waits for it. Owned by the item.
    NoteDocument *document() const;
    // The same for showing the note: a long text goes into its new document a slice at a
    // time between event-loop turns (NoteDocument::buildFrom), so the document may not be
    // complete yet.
    NoteDocument *displayDocument() const;
    // The document when it has been built already (or is being built); never builds one.
    NoteDocument *builtDocument() const { return m_document.get(); }
    // The note's text is being read for showing it: until it comes (setText()), displayDocument()
    // gives a document that waits for it, empty and read-only, and takes it when it comes, so
    // that the keys typed meanwhile go into the whole text. Notifies (documentChanged) the first
    // time. makeLayout as for setText().
    void awaitText(const NoteDocument::LayoutFactory &makeLayout = {});
    bool isAwaitingText() const { return m_awaitingText; }
    // The read failed: the waiting document goes; notifies when there was one.
    void stopAwaitingText();
    // The first lines of the text on its way: a waiting document on show shows them
    // (NoteDocument::showHead()); nothing else takes them. The note stays unloaded.
    void showHead(const NoteText &head);
    // The first lines shown are no longer known to begin the file: the document waits empty.
    void dropHead();
    // Gives the note a document made elsewhere; always notifies.
    void setDocument(std::unique_ptr<NoteDocument> document);
    // Takes a file's new text (another program changed it): in the document when one is built
    // (as NoteDocument::replaceAll), else in the kept text.
    void reloadFileText(const QString &fileText);
    // The same for a file's text as the model keeps it.
    void reloadFileText(const NoteText &fileText);
    // Replaces the whole text from outside the editor, keeping the line-ending style: in the
    // document when one is built (as NoteDocument::replaceText), else in the kept text.
    void replaceText(const QString &text);

    // The file's modification date as the program last took it from a listing or got it back
    // from its own write; the file counts as changed elsewhere only when newer than this.
    QDateTime knownModificationDate() const { return m_knownModificationDate; }
    void setKnownModificationDate(const QDateTime &date) { m_knownModificationDate = date; }
    // The version of the file the program last read or wrote (or, before the text is read, the
    // stamp of the last listing): what the file must still be for a save to write over it
    // without keeping the other program's version.
    const NoteFileVersion &fileVersion() const { return m_fileVersion; }
    void setFileVersion(const NoteFileVersion &version) { m_fileVersion = version; }
    // The message of the last save of the note when it failed; absent once a save succeeds.
    // A failed save is retried while the note stays dirty, and the same message is not shown
    // again for each attempt.
    std::optional<QString> saveFailure() const { return m_saveFailure; }
    void setSaveFailure(const std::optional<QString> &message) { m_saveFailure = message; }
    // The pending delayed save; dropping the item cancels it.
    ScheduledTask &saveTask() { return m_saveTask; }

    // The file name without its last extension ("Lista.della.spesa.md" gives
    // "Lista.della.spesa"); a name without extension is its own title.
    QString title() const;
    NoteFormat format() const;
    // The format has a preview and the text is at most previewCharacterLimit long.
    bool canPreview() const;
    // What the sort orders compare.
    // The date a date order compares first (the modification or the creation date) with its
    // nanoseconds, without the title sortKey() makes.
    struct SortDate
    {
        const QDateTime &date;
        qint32 nanoseconds;
    };
    SortDate sortDate(bool modification) const
    {
        return modification ? SortDate{m_modified, m_modifiedNanoseconds} : SortDate{m_created, m_createdNanoseconds};
    }
    NoteSortKey sortKey() const
    {
        return {title(), m_created, m_modified, m_createdNanoseconds, m_modifiedNanoseconds};
    }
    // The title's key from NoteSortOrder::titleCollator(), kept while the title stays (a move to
    // another folder or format keeps it): ten thousand keys take the title order 20 ms to make,
    // on every switch to it. Null until the notes model hands one over.
    const QCollatorSortKey *titleCollationKey() const { return m_titleKey ? &*m_titleKey : nullptr; }
    void setTitleCollationKey(const QCollatorSortKey &key) { m_titleKey = key; }

    static QString titleOfFile(const QString &path);
    // The title's characters within the path, without copying them.
    static QStringView titleInPath(QStringView path);
    static NoteFormat formatOfFile(const QString &path);

    // What changed, for the one observer of every note (the notes store), told before the
    // signal of that change so that it is up to date for the signal's receivers.
    enum class Change : quint8 {
        url,
        created,
        modified,
        folder,
        revision,
        document,
        textEdited,
        // The keys a view held for the note's document while its text arrived are all in.
        heldInputPlayed,
        // The document's undo or redo of a long step is about to change its text
        // (NoteDocument::longStepReplayStarts()).
        longStepReplayStarts,
    };
    // Not owned; null for none.
    void setObserver(NoteItemObserver *observer) { m_observer = observer; }

Q_SIGNALS:
    void urlChanged();
    void createdChanged();
    void modifiedChanged();
    void folderChanged();
    void snippetChanged();
    void characterCountChanged();
    void dirtyChanged();
    void showsPreviewChanged();
    void loadErrorChanged();
    void revisionChanged();
    void documentChanged();
    void titleChanged();
    void formatChanged();
    void canPreviewChanged();
    // The user changed the text in the note's document (never sent for the program's own
    // changes).
    void textEdited();
    // The program replaced the whole text (a reload from disk, a replacement).
    void textReplaced();

private:
    void adoptDocument(std::unique_ptr<NoteDocument> document);
    // Hears of every change of the document's text document, a new one's too.
    void followTextDocument();
    void tellObserver(Change change);

    const QUuid m_id;
    QString m_url;
    QDateTime m_created;
    QDateTime m_modified;
    qint32 m_createdNanoseconds = 0;
    qint32 m_modifiedNanoseconds = 0;
    std::optional<QString> m_folder;
    std::optional<QCollatorSortKey> m_titleKey;
    QString m_snippet;
    qsizetype m_characterCount = 0;
    bool m_dirty = false;
    bool m_showsPreview = false;
    std::optional<QString> m_loadError;
    qint64 m_revision = 0;
    bool m_loaded = false;
    // The text; after the document is built, a copy refreshed on demand once it went stale.
    mutable NoteText m_text;
    mutable bool m_textStale = false;
    // The document's revision when the kept text was last taken from it or it was built: a
    // document with no layout yet reports no contentsChange, but its revision still moves.
    mutable int m_keptRevision = 0;
    NoteDocument::LayoutFactory m_makeLayout;
    mutable std::unique_ptr<NoteDocument> m_document;
    bool m_awaitingText = false;
    QDateTime m_knownModificationDate;
    NoteFileVersion m_fileVersion;
    std::optional<QString> m_saveFailure;
    ScheduledTask m_saveTask;
    NoteItemObserver *m_observer = nullptr;
};
