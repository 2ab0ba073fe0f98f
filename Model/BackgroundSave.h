#pragma once

// One save of a note running on a thread of its own, so that neither putting its text together,
// encoding it, nor writing and syncing the file holds the window: on a disk busy with other
// writes, the sync of a note of a few bytes took a second. The thread reads
// only values of its own (the text's patch, a copy of the file store, the path, the encoding);
// the notes model takes the outcome on the main thread, where the note and its document are.

#include "NoteText.h"
#include "NoteTextPatch.h"
#include "QuilloryCore/Files/NoteFileStore.h"
#include "QuilloryCore/Support/BackgroundWork.h"
#include "QuilloryCore/Support/Expected.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class NoteDocument;
class NoteItem;

class BackgroundSave final
{
public:
    struct Outcome
    {
        // The whole text written, for the document's next save to start from.
        NoteText text;
        QString snippet;
        NoteFileStore::Saved saved;
    };

    // Starts writing patch's text to the note's file over the version replacing names; done()
    // is called on receiver's thread, through its event loop, once the outcome is ready to be
    // taken.
    BackgroundSave(quint64 id, NoteItem *note, NoteDocument *document, const NoteFileStore &store,
                   NoteTextPatch patch, NoteFileStore::Replacing replacing, qsizetype snippetLimit,
                   QObject *receiver, std::function<void()> done);
    // Writes a new note's text as it came, line ends and all, over the empty file that took its
    // name; text is the same in the note's form. The note is not dirty while it writes, and
    // edits made meanwhile are saved after it as after any save.
    BackgroundSave(quint64 id, NoteItem *note, const NoteFileStore &store, QString fileText, NoteText text,
                   NoteFileStore::Replacing replacing, qsizetype snippetLimit, QObject *receiver,
                   std::function<void()> done);
    ~BackgroundSave();
    Q_DISABLE_COPY_MOVE(BackgroundSave)

    quint64 id() const { return m_id; }
    // Null once the note or its document is gone.
    NoteItem *note() const { return m_note; }
    NoteDocument *document() const { return m_document; }
    // The file it writes, which stays its own even when the note has gone.
    const QString &url() const { return m_url; }
    // The document's change count when its text was taken.
    quint64 changeCount() const { return m_changeCount; }
    // The same when the text taken is the one the document held (NoteDocument::wholeTextChangeCount()).
    std::optional<quint64> wholeTextChangeCount() const { return m_wholeTextChangeCount; }
    // For a note with no document, whose own text was taken: its revision then (NoteItem::revision()).
    std::optional<qint64> noteRevision() const { return m_noteRevision; }
    // Waits for the thread and takes the outcome; only once.
    Outcome takeOutcome();
    // Waits for the thread, leaving the outcome to be taken.
    void waitUntilWritten() { m_work.wait(); }
    // Asked to save the note again once this save is done (the note was edited meanwhile).
    bool savesAgain() const { return m_savesAgain; }
    void setSavesAgain() { m_savesAgain = true; }
    // Puts back a file another program removed: failing, the note is kept elsewhere.
    bool rescues() const { return m_rescues; }
    void setRescues() { m_rescues = true; }

    // The work of the thread, a pure function of its values.
    static Outcome run(const NoteFileStore &store, NoteTextPatch patch, const QString &url,
                       const NoteFileStore::Replacing &replacing, qsizetype snippetLimit);

private:
    const quint64 m_id;
    QPointer<NoteItem> m_note;
    QPointer<NoteDocument> m_document;
    const QString m_url;
    quint64 m_changeCount = 0;
    std::optional<quint64> m_wholeTextChangeCount;
    std::optional<qint64> m_noteRevision;
    bool m_savesAgain = false;
    bool m_rescues = false;
    std::function<void()> m_done;
    std::optional<Outcome> m_outcome;
    BackgroundWork m_work;
};
