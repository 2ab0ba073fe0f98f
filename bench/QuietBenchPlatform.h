#pragma once

// The desktop platform with the application's own plain-text layout (a benchmark of the editor
// measures what the application does), and delayed calls that never run: an autosave writing
// 32 MiB in the middle of what a benchmark measures would be measured instead of it. For
// benchmarks of the editor built with the widget library.
#include "Model/DesktopPlatform.h"
#include "Views/Detail/NoteDocumentLayout.h"

class QuietBenchPlatform final : public DesktopPlatform
{
public:
    TimerId schedule(std::chrono::milliseconds, const QObject *, std::function<void()>) override { return ++m_last; }
    void cancel(TimerId) override {}
    bool isScheduled(TimerId) const override { return false; }
    QAbstractTextDocumentLayout *makePlainTextLayout(QTextDocument *document) override
    {
        return new NoteDocumentLayout(document);
    }

private:
    TimerId m_last = 0;
};
