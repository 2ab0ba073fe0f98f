#include "BackgroundSave.h"

#include "NoteDocument.h"
#include "NoteItem.h"
#include "QuilloryCore/Text/NoteSnippet.h"

BackgroundSave::BackgroundSave(quint64 id, NoteItem *note, NoteDocument *document, const NoteFileStore &store,
                               NoteTextPatch patch, NoteFileStore::Replacing replacing, qsizetype snippetLimit,
                               QObject *receiver, std::function<void()> done)
    : m_id(id)
    , m_note(note)
    , m_document(document)
    , m_url(note->url())
    , m_changeCount(document ? document->changeCount() : 0)
    , m_wholeTextChangeCount(document ? document->wholeTextChangeCount() : std::nullopt)
    , m_noteRevision(document ? std::nullopt : std::optional<qint64>(note->revision()))
    , m_done(std::move(done))
    , m_work(receiver)
{
    // A save never stops half-way: its token is not looked at.
    m_work.start(
        [store, patch = std::move(patch), url = note->url(), replacing = std::move(replacing),
         snippetLimit](const BackgroundWork::Token &) mutable {
            return run(store, std::move(patch), url, replacing, snippetLimit);
        },
        [this](Outcome outcome) {
            m_outcome = std::move(outcome);
            m_done();
        });
}

BackgroundSave::BackgroundSave(quint64 id, NoteItem *note, const NoteFileStore &store, QString fileText,
                               NoteText text, NoteFileStore::Replacing replacing, qsizetype snippetLimit,
                               QObject *receiver, std::function<void()> done)
    : m_id(id)
    , m_note(note)
    , m_url(note->url())
    , m_done(std::move(done))
    , m_work(receiver)
{
    m_work.start(
        [store, fileText = std::move(fileText), text = std::move(text), url = note->url(),
         replacing = std::move(replacing), snippetLimit](const BackgroundWork::Token &) {
            QString snippet = NoteSnippet::make(fileText, snippetLimit);
            return Outcome{text, std::move(snippet), store.save(fileText, url, replacing)};
        },
        [this](Outcome outcome) {
            m_outcome = std::move(outcome);
            m_done();
        });
}

BackgroundSave::~BackgroundSave()
{
    // A save never stops half-way, and nothing it reads may go before it is done: one the pool
    // has not started yet is written here.
    m_work.wait();
}

BackgroundSave::Outcome BackgroundSave::takeOutcome()
{
    // Hands the outcome over now if it has not been yet (done() then finds it taken).
    m_work.finish();
    Q_ASSERT(m_outcome);
    return *std::exchange(m_outcome, std::nullopt);
}

BackgroundSave::Outcome BackgroundSave::run(const NoteFileStore &store, NoteTextPatch patch, const QString &url,
                                            const NoteFileStore::Replacing &replacing, qsizetype snippetLimit)
{
    // Only a file with stray bytes keeps the bytes of lines, and counting them reads the whole text.
    const std::optional<NoteTextEncoder::UntouchedLines> untouched =
        replacing.known.encoding.kind == NoteTextEncoding::Kind::utf8WithStrayBytes ? patch.untouchedLines()
                                                                                     : std::nullopt;
    // The text goes to the encoder as the document holds it, line ends and all: it puts in the
    // file's own line ends as it writes, so no copy of the whole text is made in the file's form.
    const QLatin1StringView lineEnd = patch.lineEnd();
    // Put together before it is written: readers of the note's text may be waiting for it (see
    // PendingNoteText).
    NoteText text = patch.takeText();
    // A text of one byte per character is not widened to UTF-16 at all.
    if (text.isLatin1()) {
        const QByteArray &latin1 = text.latin1();
        QString snippet = NoteSnippet::make(QLatin1StringView(latin1), snippetLimit);
        NoteFileStore::Saved saved = store.saveLatin1(latin1, lineEnd, url, replacing, untouched);
        return Outcome{std::move(text), std::move(snippet), std::move(saved)};
    }
    const QString documentText = text.toString();
    QString snippet = NoteSnippet::make(documentText, snippetLimit);
    NoteFileStore::Saved saved = store.saveDocumentText(documentText, lineEnd, url, replacing, untouched);
    return Outcome{std::move(text), std::move(snippet), std::move(saved)};
}
