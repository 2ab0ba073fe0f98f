#pragma once

// Reads note texts in the background and hands them to the main thread in batches. One worker
// per run reads the files in the order asked, prepares each text as the model keeps it (the
// compact text and its snippet) and queues it; the main thread takes queued texts for at most
// a few milliseconds per turn of its event loop and comes back for the rest at the next turn,
// so the window stays responsive however many notes arrive. Texts arrive in the order asked.
// The queue is bounded in bytes: a reader ahead of the main thread waits.
//
// Each run has its own copy of the file store and touches nothing else. Destroying the
// preloader stops every run and waits for its worker; a run waiting for room in its queue notices
// the stop, so neither shutdown nor a change of notes folder can deadlock.

#include "NoteText.h"
#include "QuilloryCore/Files/NoteFileStore.h"
#include "QuilloryCore/Files/NoteFileVersion.h"
#include "QuilloryCore/Support/BackgroundWork.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

// One text read in the background: the note's path, its text, its snippet and the version of
// the file it was read from.
struct PreloadedText
{
    QString url;
    NoteText text;
    QString snippet;
    NoteFileVersion version;
    // For a read asked for by readFirst(): the stamp of the file the note knew then. The read
    // began after that, so it holds that version of the file or a later one.
    std::optional<NoteFileStamp> askedAt;
    // Why an asked read failed (the text is then empty). A run leaves out the files it cannot
    // read: they are read again when needed.
    std::optional<NoteFileStoreFailure> failure;
    // For a long file read by readFirst(): the text of its first lines only, with no snippet,
    // handed over before the whole text from the same read (same version) follows.
    bool isHead = false;
};

class NoteTextPreloader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteTextPreloader)

public:
    // Called on the main thread for each text.
    using Deliver = std::function<void(const PreloadedText &text)>;
    // Each text comes with its snippet (NoteSnippet) of at most snippetLimit characters, made on
    // the reading thread.
    NoteTextPreloader(Deliver deliver, qsizetype snippetLimit, QObject *parent = nullptr);
    ~NoteTextPreloader() override;

    // Reads these texts in the background, in place of any earlier pass still reading (the
    // caller lists every text still unread).
    void start(const NoteFileStore &store, const QStringList &urls);
    // Reads one text now, beside any run, for a note someone waits for that knows its file as
    // known; its failure to read is handed over too. A long file's first lines are handed
    // over first (PreloadedText::isHead).
    void readFirst(const NoteFileStore &store, const QString &url, const NoteFileStamp &known);
    // Whether some run is still reading or handing over.
    bool isBusy() const { return !m_runs.isEmpty(); }

    // How long the main thread hands texts over in one turn of its event loop.
    static constexpr std::chrono::milliseconds turnBudget{4};
    // How many bytes of text a run keeps ready before it waits for the main thread.
    static constexpr qsizetype queueLimitBytes = 32 * 1024 * 1024;
    // A background pass wakes the main thread when this many texts or bytes are ready, or when
    // the first of them has waited this long (a slow disk).
    static constexpr size_t batchTexts = 64;
    static constexpr qsizetype batchBytes = 1024 * 1024;
    static constexpr std::chrono::milliseconds batchDelay{20};

private:
    struct Run;
    void startRun(const NoteFileStore &store, const QStringList &urls, const std::optional<NoteFileStamp> &askedAt);
    void handOver(const std::shared_ptr<Run> &run);
    void finish(const std::shared_ptr<Run> &run);

    Deliver m_deliver;
    qsizetype m_snippetLimit;
    QList<std::shared_ptr<Run>> m_runs;
    // Each run's reading; kept apart from the run, which its reading holds.
    std::unordered_map<const Run *, std::unique_ptr<BackgroundWork>> m_work;
};
