#include "BackgroundSave.h"

#include "NoteDocument.h"
#include "NoteItem.h"
#include "NoteSnippet.h"

BackgroundSave::BackgroundSave(quint64 id, NoteItem *note, NoteDocument *document, const NoteFileStore &store,
                               NoteTextPatch patch, NoteFileStore::Replacing replacing, qsizetype snippetLimit,
                               std::function<void()> done)
    : m_id(id)
    , m_note(note)
    , m_document(document)
    , m_changeCount(document ? document->changeCount() : 0)
{
    m_outcome = std::async(std::launch::async,
                           [store, patch = std::move(patch), url = note->url(), replacing = std::move(replacing),
                            snippetLimit, done = std::move(done)] {
                               Outcome outcome = run(store, patch, url, replacing, snippetLimit);
                               done();
                               return outcome;
                           });
}

BackgroundSave::~BackgroundSave()
{
    // A save never stops half-way, and nothing it reads may go before it is done.
    if (m_outcome.valid())
        m_outcome.wait();
}

BackgroundSave::Outcome BackgroundSave::takeOutcome()
{
    return m_outcome.get();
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
