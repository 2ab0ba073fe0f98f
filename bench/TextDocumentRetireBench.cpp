// Letting go of a shown 32 MiB note of short lines (as a reload from disk, a deletion or a switch
// of the notes folder does): the main thread's CPU to clear its text document, to destroy it, and
// to hand it to another thread that destroys it there.
#if __has_include(<QApplication>) && __has_include("Views/Detail/ZoomableTextView.h")
#include "ThreadCpuTime.h"
#include "Model/NoteDocument.h"
#include "Views/Detail/NoteDocumentLayout.h"
#include "Views/Detail/ZoomableTextView.h"

#include <QApplication>
#include <QTextDocument>
#include <QThread>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const QString &shortLines()
{
    static const QString text = [] {
        QString built;
        built.reserve(33'554'432);
        for (int i = 0; built.size() < 33'554'432 / 2 - 64; ++i)
            built += QStringLiteral("{\"id\":%1,\"nome\":\"voce\",\"attiva\":true},\n").arg(i % 10);
        return built;
    }();
    return text;
}

// A document holding the text, shown in an editor and laid out as the application does.
std::unique_ptr<NoteDocument> shownDocument()
{
    auto document = std::make_unique<NoteDocument>(
        QString(), NoteDocument::LineEnding::lf,
        [](QTextDocument *text) { return new NoteDocumentLayout(text); });
    document->replaceText(shortLines());
    document->complete();
    {
        ZoomableTextView view(document->textDocument());
        view.resize(900, 700);
        view.show();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    return document;
}

} // namespace

// Arg 0: clear the text document; 1: destroy it; 2: hand it to another thread to destroy.
static void BM_RetireShownDocument32MiB(benchmark::State &state)
{
    QThread retirer;
    auto *onRetirer = new QObject;
    onRetirer->moveToThread(&retirer);
    QObject::connect(&retirer, &QThread::finished, onRetirer, &QObject::deleteLater);
    retirer.start();
    for (auto _ : state) {
        std::unique_ptr<NoteDocument> document = shownDocument();
        QTextDocument *text = document->textDocument();
        const qint64 start = threadCpuNs();
        if (state.range(0) == 0) {
            text->clear();
        } else if (state.range(0) == 1) {
            document.reset();
        } else {
            QObject::disconnect(text, nullptr, nullptr, nullptr);
            text->setParent(nullptr);
            text->moveToThread(&retirer);
            text->deleteLater();
        }
        state.SetIterationTime(double(threadCpuNs() - start) / 1e9);
        document.reset();
        QMetaObject::invokeMethod(onRetirer, [] {}, Qt::BlockingQueuedConnection);
    }
    retirer.quit();
    retirer.wait();
}
BENCHMARK(BM_RetireShownDocument32MiB)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

#endif
