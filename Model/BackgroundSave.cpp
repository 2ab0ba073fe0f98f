#include "BackgroundSave.h"

#include "NoteDocument.h"
#include "NoteItem.h"
#include "NoteSnippet.h"

BackgroundSave::BackgroundSave(quint64 id, NoteItem *note, NoteDocument *document, const NoteFileStore &store,
                               NoteTextPatch patch, NoteFileStore::Replacing replacing, qsizetype snippetLimit,
                               QObject *receiver, std::function<void()> done)
    : m_id(id)
    , m_note(note)
    , m_document(document)
    , m_changeCount(document ? document->changeCount() : 0)
    , m_done(std::move(done))
    , m_work(receiver)
{
    // A save never stops half-way: its token is not looked at.
    m_work.start(
        [store, patch = std::move(patch), url = note->url(), replacing = std::move(replacing),
         snippetLimit](const BackgroundWork::Token &) { return run(store, patch, url, replacing, snippetLimit); },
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

BackgroundSave::Outcome BackgroundSave::run(const NoteFileStore &store, const NoteTextPatch &patch, const QString &url,
                                            const NoteFileStore::Replacing &replacing, qsizetype snippetLimit)
{
    QString text = patch.documentText();
    QString snippet = NoteSnippet::make(text, snippetLimit);
    NoteFileStore::Saved saved = store.save(NoteDocument::withLineEnding(text, patch.lineEnding()), url, replacing,
                                            patch.untouchedLines());
    return Outcome{NoteText::fromDocumentText(std::move(text), patch.lineEnding()), std::move(snippet),
                   std::move(saved)};
}
