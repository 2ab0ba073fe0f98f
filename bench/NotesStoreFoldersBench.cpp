// What users feel of the notes model's folder and creation commands in a notes folder of 10,000
// notes in 50 folders: making one note, moving one note, renaming a folder of 200 notes, and
// moving 1,000 selected notes into a new folder. Each run works on a fresh copy of generated
// notes in a temporary folder (the commands change it); the Trash is the bench's own (BenchMain).
#include "Model/AppSettings.h"
#include "Model/NotesStore.h"
#include "Model/Platform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

constexpr int folderCount = 50;
constexpr int notesPerFolder = 200;

// The desktop as far as the commands need it: a fixed date, no beeps, no timers that fire (the
// benchmark runs no event loop, so neither autosave nor refresh intervene in what is timed).
class BenchPlatform final : public Platform
{
public:
    void beep() override {}
    QString clipboardText() const override { return {}; }
    void setClipboardText(const QString &) override {}
    bool openUrl(const QUrl &) override { return false; }
    void revealFile(const QString &) override {}
    QStringList runImportPanel(const QString &, const QString &) override { return {}; }
    std::optional<QString> runSavePanel(const QString &) override { return std::nullopt; }
    std::optional<QString> runFolderPanel(const QString &, const QString &) override { return std::nullopt; }
    QDateTime currentDate() const override { return QDateTime::currentDateTimeUtc(); }
    std::chrono::nanoseconds monotonicNow() const override { return std::chrono::steady_clock::now().time_since_epoch(); }
    TimerId schedule(std::chrono::milliseconds, const QObject *, std::function<void()>) override { return ++m_lastId; }
    void cancel(TimerId) override {}
    bool isScheduled(TimerId) const override { return false; }
    QAbstractTextDocumentLayout *makePlainTextLayout(QTextDocument *) override { return nullptr; }

private:
    TimerId m_lastId = 0;
};

QString folderName(int folder)
{
    return QStringLiteral("Cartella %1").arg(folder);
}

// A model over a fresh notes folder of 10,000 short notes, 200 in each of 50 folders.
class GeneratedNotes
{
    // Declared first: the model goes before its settings, platform and files do.
    QTemporaryDir m_dir;
    BenchPlatform m_platform;
    std::unique_ptr<AppSettings> m_settings;

public:
    GeneratedNotes()
    {
        const QString notes = m_dir.path() + QStringLiteral("/Note");
        const QByteArray body = QByteArray("# Nota\n\n") + QByteArray("Una riga di testo con caffè. ").repeated(40);
        for (int folder = 0; folder < folderCount; ++folder) {
            const QString directory = notes + u'/' + folderName(folder);
            QDir().mkpath(directory);
            for (int note = 0; note < notesPerFolder; ++note) {
                QFile file(directory + QStringLiteral("/Nota %1.md").arg(note));
                if (file.open(QIODevice::WriteOnly))
                    file.write(body);
            }
        }
        m_settings = std::make_unique<AppSettings>(m_dir.path() + QStringLiteral("/settings.ini"));
        m_settings->setNotesDirectory(notes);
        store = std::make_unique<NotesStore>(m_settings.get(), &m_platform);
    }

    std::unique_ptr<NotesStore> store;
};

void BM_CreateNote(benchmark::State &state)
{
    GeneratedNotes generated;
    NotesStore &model = *generated.store;
    for (auto _ : state) {
        model.createNote(folderName(7));
        state.PauseTiming();
        NoteItem *created = model.selectedItem();
        QFile::remove(created->url());
        model.remove({created});
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateNote)->Unit(benchmark::kMicrosecond);

void BM_MoveOneNote(benchmark::State &state)
{
    GeneratedNotes generated;
    NotesStore &model = *generated.store;
    NoteItem *note = model.notesInFolder(folderName(3)).first();
    bool there = false;
    for (auto _ : state) {
        model.move({note}, folderName(there ? 3 : 4));
        there = !there;
    }
}
BENCHMARK(BM_MoveOneNote)->Unit(benchmark::kMicrosecond);

void BM_RenameOneNote(benchmark::State &state)
{
    GeneratedNotes generated;
    NotesStore &model = *generated.store;
    NoteItem *note = model.notesInFolder(folderName(6)).first();
    const QString titles[2] = {QStringLiteral("Rinominata"), note->title()};
    int next = 0;
    for (auto _ : state) {
        model.rename(note, titles[next]);
        next = 1 - next;
    }
}
BENCHMARK(BM_RenameOneNote)->Unit(benchmark::kMicrosecond);

void BM_RenameFolderOf200Notes(benchmark::State &state)
{
    GeneratedNotes generated;
    NotesStore &model = *generated.store;
    const QString names[2] = {folderName(5), QStringLiteral("Rinominata")};
    int current = 0;
    for (auto _ : state) {
        model.renameFolder(names[current], names[1 - current]);
        current = 1 - current;
    }
}
BENCHMARK(BM_RenameFolderOf200Notes)->Unit(benchmark::kMicrosecond);

void BM_MoveSelected1000IntoNewFolder(benchmark::State &state)
{
    GeneratedNotes generated;
    NotesStore &model = *generated.store;
    QList<NoteItem *> selected;
    QList<QUuid> ids;
    for (int folder = 10; folder < 15; ++folder) {
        for (NoteItem *note : model.notesInFolder(folderName(folder))) {
            selected.append(note);
            ids.append(note->id());
        }
    }
    for (auto _ : state) {
        model.setMultiSelection(ids);
        const std::optional<QString> created = model.createFolder(selected);
        state.PauseTiming();
        if (!created) {
            state.SkipWithError("folder not created");
            break;
        }
        for (int folder = 10; folder < 15; ++folder)
            model.move(selected.mid((folder - 10) * notesPerFolder, notesPerFolder), folderName(folder));
        model.deleteFolder(*created, false);
        state.ResumeTiming();
    }
    state.counters["notes"] = double(selected.size());
}
BENCHMARK(BM_MoveSelected1000IntoNewFolder)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
