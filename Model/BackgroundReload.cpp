/*
 * Reads a changed note's file on a pool thread and hands the result back through a callback on the
 * receiver's thread. The constructor first records the note's url, directory, file version and
 * revision, then starts the work with a copy of the store and of the current text. When the work
 * ends, the outcome is stored and done(this) is called; takeOutcome() may run before that, waiting
 * for the thread.
 */
#include "BackgroundReload.h"

#include "NoteDocument.h"
#include "NoteItem.h"
#include "QuilloryCore/Text/NoteSnippet.h"

BackgroundReload::BackgroundReload(NoteItem *note, const NoteFileInfo &info, const NoteFileStore &store,
                                   std::optional<NoteText> current, qsizetype snippetLimit, QObject *receiver,
                                   std::function<void(BackgroundReload *)> done)
    : m_note(note)
    , m_info(info)
    , m_url(note->url())
    , m_directory(store.directory())
    , m_knownVersion(note->fileVersion())
    , m_revision(note->revision())
    , m_done(std::move(done))
    , m_work(receiver)
{
    m_work.start(
        [store, url = m_url, current = std::move(current), snippetLimit](const BackgroundWork::Token &) {
            return read(store, url, current, snippetLimit);
        },
        [this](std::optional<Outcome> outcome) {
            // Outer optional empty means not finished or already taken; inner empty means the file
            // could not be read.
            m_outcome = std::move(outcome);
            m_done(this);
        });
}

std::optional<BackgroundReload::Outcome> BackgroundReload::takeOutcome()
{
    // Hands the outcome over now if it has not been yet (done() then finds it taken).
    m_work.finish();
    Q_ASSERT(m_outcome);
    return *std::exchange(m_outcome, std::nullopt);
}

std::optional<BackgroundReload::Outcome> BackgroundReload::read(const NoteFileStore &store, const QString &url,
                                                                const std::optional<NoteText> &current,
                                                                qsizetype snippetLimit)
{
    Expected<NoteFileContents, NoteFileStoreFailure> contents =
        store.readContents(url, {}, NoteFileStore::TextForm::latin1WhereItFits);
    if (!contents)
        return std::nullopt;
    Outcome outcome;
    outcome.version = contents->version;
    // A text of one byte per character is not widened to UTF-16 at all.
    if (contents->latin1Text) {
        // The snippet is made before the bytes are moved into the note text.
        outcome.snippet = NoteSnippet::make(QLatin1StringView(*contents->latin1Text), snippetLimit);
        outcome.text = NoteText::fromLatin1FileText(*std::move(contents->latin1Text));
    } else {
        outcome.snippet = NoteSnippet::make(contents->text, snippetLimit);
        outcome.text = NoteText::fromFileText(std::move(contents->text));
    }
    // Without a current text, matches stays empty.
    if (current)
        outcome.matches = NoteDocument::textsMatch(outcome.text, *current);
    return outcome;
}
