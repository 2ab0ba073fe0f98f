#pragma once

// Reads note texts in the background, one file after another, and hands each to the main
// thread, waiting until it has been taken before reading the next: at most one text per run is
// in flight and texts arrive in the order asked. Each run has its own copy of the file store
// and touches nothing else. Destroying the preloader stops every run and joins its thread; a
// run waiting for a hand-over that will never come (the receiver is gone) notices the stop, so
// neither shutdown nor a change of notes folder can deadlock.

#include "NoteFileStore.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class QThread;

class NoteTextPreloader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteTextPreloader)

public:
    // Called on the main thread with a note's path, its text and the version of the file it was
    // read from.
    using Deliver = std::function<void(const QString &url, const NoteFileContents &contents)>;

    explicit NoteTextPreloader(Deliver deliver, QObject *parent = nullptr);
    ~NoteTextPreloader() override;

    void start(const NoteFileStore &store, const QStringList &urls);
    // Whether some run is still reading.
    bool isBusy() const { return !m_runs.isEmpty(); }

private:
    struct Run;
    void finish(const std::shared_ptr<Run> &run);

    Deliver m_deliver;
    QList<std::shared_ptr<Run>> m_runs;
};
