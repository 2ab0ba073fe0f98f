#pragma once

// The whole text of a save while the save's thread puts it together, shared with the readers
// that start from it meanwhile: the find bar's first copy of a long note, a save begun before
// the one before it has ended. Without it, the note's document knew nothing it could tell them
// without reading its whole text out of the text document, a second for 32 MiB on the main
// thread.
//
// The text is put together once, by whichever asks for it first, on that thread; any other
// waits for it, which only ever means waiting for a thread already at work on it. Whoever puts
// it together owns the saved text it starts from (the note lets go of it when the save starts)
// and edits it in place, so a save still fills no fresh memory the size of the note. Nothing here
// runs on the main thread but for a caller that asks for the text there.

#include "NoteText.h"
#include "QuilloryCore/Text/NoteTextEncoder.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

class NoteTextPatch;

class PendingNoteText final
{
public:
    explicit PendingNoteText(NoteTextPatch patch);
    ~PendingNoteText();
    PendingNoteText(const PendingNoteText &) = delete;
    PendingNoteText &operator=(const PendingNoteText &) = delete;

    // Length in UTF-16 code units, known before the text is put together.
    qsizetype length() const { return m_length; }

    // The whole text with "\n" line ends: put together by this call when no one has started,
    // else as the one who did puts it together. A reader other than the save that puts it
    // together tells the save its untouched lines as well (see untouchedLines()).
    NoteText text(bool isTheSave);
    // The lines of the patch's saved text that its edits left alone (NoteTextPatch::untouchedLines()),
    // for the save that writes it; asked before the text.
    std::optional<NoteTextEncoder::UntouchedLines> untouchedLines();

private:
    const qsizetype m_length;
    std::mutex m_mutex;
    std::condition_variable m_done;
    // Until someone takes it to put the text together.
    std::unique_ptr<NoteTextPatch> m_patch;
    std::optional<NoteText> m_text;
    // Told by a reader that put the text together before the save asked.
    std::optional<NoteTextEncoder::UntouchedLines> m_untouched;
    bool m_putTogetherBySave = false;
};
