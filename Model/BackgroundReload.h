#pragma once

// The new text of a note whose file another program changed, read on a thread of the shared
// pool, so that neither reading and decoding the file, nor preparing its text as the model keeps
// it, nor comparing it with the note's text holds the window (for a note of 32 MiB those held it
// for about half a second). The thread reads only values of its own (a copy of the file store,
// the path, the note's text as it was); the notes model takes the outcome on the main thread and
// checks there that the note is still the one read for, as it was, before its text goes in.

#include "NoteText.h"
#include "QuilloryCore/Files/NoteFileInfo.h"
#include "QuilloryCore/Files/NoteFileStore.h"
#include "QuilloryCore/Files/NoteFileVersion.h"
#include "QuilloryCore/Support/BackgroundWork.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class NoteItem;

class BackgroundReload final
{
public:
    struct Outcome
    {
        NoteText text;
        QString snippet;
        NoteFileVersion version;
        // Whether the text says nothing new beside the note's text as it was; none when that
        // text was not at hand (the note's own check answers then).
        std::optional<bool> matches;
    };

    // Starts reading the note's file, listed as info, for its text as it is (current, when the
    // note keeps a copy of it); done(this) is called on receiver's thread, through its event
    // loop, once the outcome is ready to be taken.
    BackgroundReload(NoteItem *note, const NoteFileInfo &info, const NoteFileStore &store,
                     std::optional<NoteText> current, qsizetype snippetLimit, QObject *receiver,
                     std::function<void(BackgroundReload *)> done);
    ~BackgroundReload() = default;
    Q_DISABLE_COPY_MOVE(BackgroundReload)

    // Null once the note is gone.
    NoteItem *note() const { return m_note; }
    // The listing the read was started for, and where the note was then.
    const NoteFileInfo &info() const { return m_info; }
    const QString &url() const { return m_url; }
    const QString &directory() const { return m_directory; }
    // What the note knew when the read started: its file's version and its text's revision.
    const NoteFileVersion &knownVersion() const { return m_knownVersion; }
    qint64 revision() const { return m_revision; }
    // Waits for the thread and takes the outcome (none when the file could not be read); only
    // once.
    std::optional<Outcome> takeOutcome();

    // The work of the thread, a pure function of its values; also run on the main thread for a
    // short note.
    static std::optional<Outcome> read(const NoteFileStore &store, const QString &url,
                                       const std::optional<NoteText> &current, qsizetype snippetLimit);

private:
    QPointer<NoteItem> m_note;
    const NoteFileInfo m_info;
    const QString m_url;
    const QString m_directory;
    const NoteFileVersion m_knownVersion;
    const qint64 m_revision;
    std::function<void(BackgroundReload *)> m_done;
    std::optional<std::optional<Outcome>> m_outcome;
    BackgroundWork m_work;
};
