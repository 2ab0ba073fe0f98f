#include "PendingNoteText.h"

#include "NoteTextPatch.h"

PendingNoteText::PendingNoteText(NoteTextPatch patch)
    : m_length(patch.length())
    , m_patch(std::make_unique<NoteTextPatch>(std::move(patch)))
{
}

PendingNoteText::~PendingNoteText() = default;

NoteText PendingNoteText::text(bool isTheSave)
{
    std::unique_lock lock(m_mutex);
    if (std::unique_ptr<NoteTextPatch> patch = std::move(m_patch)) {
        // Put together outside the lock: the others only wait for it, and nothing else is asked
        // of this meanwhile but by them.
        lock.unlock();
        // Read before the saved text is edited in place; only the save ever needs them.
        const std::optional<NoteTextEncoder::UntouchedLines> untouched =
                isTheSave ? std::nullopt : patch->untouchedLines();
        NoteText text = patch->takeText();
        patch.reset();
        lock.lock();
        m_untouched = untouched;
        m_putTogetherBySave = isTheSave;
        m_text = text;
        m_done.notify_all();
        return text;
    }
    m_done.wait(lock, [this] { return m_text.has_value(); });
    return *m_text;
}

std::optional<NoteTextEncoder::UntouchedLines> PendingNoteText::untouchedLines()
{
    std::unique_lock lock(m_mutex);
    if (m_patch)
        return m_patch->untouchedLines();
    m_done.wait(lock, [this] { return m_text.has_value(); });
    // The save edited the saved text in place without them: asked too late.
    Q_ASSERT(!m_putTogetherBySave);
    return m_untouched;
}
