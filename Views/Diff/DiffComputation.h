#pragma once

// Runs the comparison of two notes off the main thread. The texts are taken on the main thread
// as shared values and the worker sees nothing else, so it never touches the model. One
// comparison is kept: asking again for the same pair whose texts have not changed since gives it
// back at once; a different pair cancels the work in flight, whose result is then dropped. While
// the pair's notes are watched, a new text (a reload from disk, an edit, a freshly read file)
// starts the work again. A note edited since it last kept its text has its document read out
// first, a slice per turn of the event loop (DocumentTextReader), so the window never waits.

#include "QuilloryCore/Support/BackgroundWork.h"

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <memory>

class ComparedTexts;
class DocumentTextReader;
class NoteItem;

class DiffComputation final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiffComputation)

public:
    explicit DiffComputation(QObject *parent = nullptr);
    ~DiffComputation() override;

    // The comparison of oldNote's text with newNote's (the empty text for a note whose text is
    // not loaded). Starts the work unless this pair's comparison is done or on its way.
    void request(NoteItem *oldNote, NoteItem *newNote);
    // The pair is no longer shown: stops the work in flight. A finished comparison stays
    // cached until a text of its pair changes.
    void cancel();

    // The comparison of the requested pair, or null while it is being worked out.
    std::shared_ptr<const ComparedTexts> result() const { return m_result; }
    bool isRunning() const { return m_waitsForReaders || m_work.isRunning(); }

Q_SIGNALS:
    // The work for the requested pair started: result() is null until finished().
    void started();
    void finished();

private:
    void watch(NoteItem *note);
    void textsChanged();
    void forget();
    void start();
    // Hands the pair's texts to the worker once no document is left to read.
    void launchWhenRead();
    void deliver(std::shared_ptr<const ComparedTexts> texts);

    QPointer<NoteItem> m_old;
    QPointer<NoteItem> m_new;
    QUuid m_oldID;
    QUuid m_newID;
    // Whether the cached result belongs to (m_oldID, m_newID) and their current texts.
    bool m_isCurrent = false;
    // Whether the pair is on show (requested and not cancelled since).
    bool m_isActive = false;
    std::shared_ptr<const ComparedTexts> m_result;
    // The pair's texts are being read out of their documents before the work can start.
    bool m_waitsForReaders = false;
    BackgroundWork m_work{this};
    // Reading out a side's edited document; null when its note's kept text is current. Kept
    // until the next start: they may not be deleted while they send finished().
    std::unique_ptr<DocumentTextReader> m_oldReader;
    std::unique_ptr<DocumentTextReader> m_newReader;
};
