#include "DiffComputation.h"

#include "ComparedTexts.h"
#include "DocumentTextReader.h"
#include "Model/NoteDocument.h"
#include "Model/NoteItem.h"


namespace {

// A note's text as taken on the main thread, made one string on the worker: the kept text is
// shared, so taking it costs nothing, where copying a large document's text at once would stall
// the window. A document edited since its note kept its text is read out in slices beforehand.
struct TextSource
{
    NoteText kept;
    QString read;
    bool isRead = false;

    QString toString() const { return isRead ? read : kept.toString(); }
};

TextSource textOf(const NoteItem *note)
{
    if (!note || !note->isLoaded())
        return {};
    return {note->text(), {}, false};
}

std::unique_ptr<DocumentTextReader> readerFor(const NoteItem *note)
{
    if (!note || !note->isLoaded() || note->hasCurrentText())
        return nullptr;
    return std::make_unique<DocumentTextReader>(note->document()->textDocument());
}

} // namespace

DiffComputation::DiffComputation(QObject *parent)
    : QObject(parent)
{
}

DiffComputation::~DiffComputation() = default;

void DiffComputation::request(NoteItem *oldNote, NoteItem *newNote)
{
    Q_ASSERT(oldNote && newNote);
    m_isActive = true;
    if (oldNote == m_old && newNote == m_new && oldNote->id() == m_oldID && newNote->id() == m_newID
        && (m_isCurrent || isRunning()))
        return;
    if (m_old)
        disconnect(m_old, nullptr, this, nullptr);
    if (m_new)
        disconnect(m_new, nullptr, this, nullptr);
    m_old = oldNote;
    m_new = newNote;
    m_oldID = oldNote->id();
    m_newID = newNote->id();
    watch(oldNote);
    if (newNote != oldNote)
        watch(newNote);
    start();
}

void DiffComputation::cancel()
{
    m_isActive = false;
    // A finished comparison stays, its texts still watched, so that showing the pair again
    // costs nothing; half-done work is no result for anyone.
    if (isRunning())
        forget();
}

void DiffComputation::forget()
{
    m_work.cancel();
    m_waitsForReaders = false;
    m_oldReader.reset();
    m_newReader.reset();
    if (m_old)
        disconnect(m_old, nullptr, this, nullptr);
    if (m_new)
        disconnect(m_new, nullptr, this, nullptr);
    m_isCurrent = false;
    m_result.reset();
    m_old.clear();
    m_new.clear();
    m_oldID = {};
    m_newID = {};
}

void DiffComputation::watch(NoteItem *note)
{
    connect(note, &NoteItem::documentChanged, this, &DiffComputation::textsChanged);
    connect(note, &NoteItem::revisionChanged, this, &DiffComputation::textsChanged);
    connect(note, &NoteItem::textEdited, this, &DiffComputation::textsChanged);
    connect(note, &NoteItem::textReplaced, this, &DiffComputation::textsChanged);
}

void DiffComputation::textsChanged()
{
    // Edits to a note after its comparison was closed only make the cached one stale.
    if (!m_isActive) {
        forget();
        return;
    }
    // A new document needs watching itself; the simplest way is to watch the pair afresh.
    if (m_old)
        disconnect(m_old, nullptr, this, nullptr);
    if (m_new)
        disconnect(m_new, nullptr, this, nullptr);
    if (!m_old || !m_new)
        return;
    watch(m_old);
    if (m_new != m_old)
        watch(m_new);
    start();
}

void DiffComputation::start()
{
    m_work.cancel();
    m_isCurrent = false;
    m_result.reset();
    m_waitsForReaders = true;
    m_oldReader = readerFor(m_old);
    m_newReader = m_new != m_old ? readerFor(m_new) : nullptr;
    for (DocumentTextReader *reader : {m_oldReader.get(), m_newReader.get()}) {
        if (reader)
            connect(reader, &DocumentTextReader::finished, this, &DiffComputation::launchWhenRead);
    }
    launchWhenRead();
    Q_EMIT started();
}

void DiffComputation::launchWhenRead()
{
    if (!m_waitsForReaders)
        return;
    // One document at a time: two readers' slices in one turn would make the turn twice as long.
    for (DocumentTextReader *reader : {m_oldReader.get(), m_newReader.get()}) {
        if (reader && !reader->isFinished()) {
            if (!reader->isStarted())
                reader->start();
            return;
        }
    }
    m_waitsForReaders = false;
    // Shared values: the worker reads them while the model may change its own, which detaches
    // on the main thread.
    TextSource oldSource = m_oldReader ? TextSource{{}, m_oldReader->takeText(), true} : textOf(m_old);
    TextSource newSource = m_newReader ? TextSource{{}, m_newReader->takeText(), true}
                                       : m_new == m_old ? oldSource : textOf(m_new);
    m_work.start(
        [oldSource = std::move(oldSource), newSource = std::move(newSource)](const BackgroundWork::Token &token) {
            return ComparedTexts::compute(oldSource.toString(), newSource.toString(), token.flag());
        },
        [this](std::shared_ptr<const ComparedTexts> texts) { deliver(std::move(texts)); });
}

void DiffComputation::deliver(std::shared_ptr<const ComparedTexts> texts)
{
    m_result = std::move(texts);
    m_isCurrent = true;
    Q_EMIT finished();
}
