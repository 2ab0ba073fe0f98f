#pragma once

// The application's editor over a notes folder of one long line ("Enorme.json" of minified JSON, see
// LargeNoteFolder.h) and a short note, for benchmarks that type into the long line: the notes
// model, the detail pane at a window's size and the find bar's controller, wired as the
// application wires them. Only for builds with the widget library.

#include "LargeNoteFolder.h"
#include "QuietBenchPlatform.h"
#include "Model/AppSettings.h"
#include "Model/NoteItem.h"
#include "Model/NotesStore.h"
#include "Views/Detail/DetailView.h"
#include "Views/Detail/Find/FindController.h"

#include "Model/NoteDocument.h"
#include "ThreadCpuTime.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

// The folder and the settings, made once per benchmark: the line is lineBytes long, or the one given.
struct LongLineFolder
{
    LongLineFolder(qsizetype lineBytes, bool wrapLines)
        : LongLineFolder(repeatedRecordsJSON(lineBytes), wrapLines)
    {
    }
    LongLineFolder(const QByteArray &line, bool wrapLines, const QString &fileName = QStringLiteral("Enorme.json"))
        : settings(home.path() + QStringLiteral("/settings.ini"))
    {
        settings.setNotesDirectory(writeLargeNoteFolder(home.path(), fileName, line));
        settings.setWrapLines(wrapLines);
    }

    QTemporaryDir home;
    AppSettings settings;
    QuietBenchPlatform platform;
};

// The model and the views, made anew for each run.
struct LongLineEditor
{
    explicit LongLineEditor(LongLineFolder &folder)
        : store(&folder.settings, &folder.platform)
        , view(&store, &folder.settings)
        , find(&store, [this] { return view.currentTextView(); })
    {
        view.setFindController(&find);
        view.resize(900, 640);
        view.show();
    }

    // Loads every note, shows the short one, then selects the long one (whose text goes on
    // arriving a slice per event-loop turn) and gives it.
    NoteItem *openLongNote()
    {
        NoteItem *big = nullptr;
        for (NoteItem *item : store.notes()) {
            store.ensureLoaded(item);
            if (item->title() == QStringLiteral("Enorme"))
                big = item;
            else
                store.setSelectedID(item->id());
        }
        QApplication::processEvents();
        store.setSelectedID(big->id());
        return big;
    }

    NotesStore store;
    DetailView view;
    FindController find;
};

// Whether the note's text is all there, with every key held meanwhile played into it.
inline bool hasArrived(const NoteItem *note)
{
    const NoteDocument *document = note->builtDocument();
    return document && document->isComplete() && !document->hasHeldInput();
}

// Runs the event loop until done(), adding the main thread's CPU of every turn to total and
// keeping the most one turn took in longest.
inline void runEventLoopUntil(const std::function<bool()> &done, qint64 &total, qint64 &longest)
{
    qint64 last = threadCpuNs();
    QEventLoop loop;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        const qint64 now = threadCpuNs();
        total += now - last;
        longest = std::max(longest, now - last);
        last = now;
        if (done())
            loop.quit();
    });
    probe.start();
    loop.exec();
}
