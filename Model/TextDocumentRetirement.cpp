#include "TextDocumentRetirement.h"

#include <QCoreApplication>
#include <QTextDocument>
#include <QThreadPool>

namespace {

QThreadPool *retirementPool()
{
    // One thread: the documents go one after the other, never competing with the pool's reads
    // and colourings for more than one core.
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool(QCoreApplication::instance());
        made->setMaxThreadCount(1);
        // Gone before the application tears down the fonts and the font engines they share.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, made,
                         [made] { made->waitForDone(); });
        // The notes' documents go after the loop, with the model, and are waited for again as
        // the application object goes, before anything else of it.
        qAddPostRoutine([] { retirementPool()->waitForDone(); });
        return made;
    }();
    return pool;
}

} // namespace

void TextDocumentRetirement::retire(QTextDocument *document)
{
    if (!document)
        return;
    Q_ASSERT(!document->parent());
    // Without an application there is no event loop whose end would wait for the thread.
    if (!QCoreApplication::instance()) {
        delete document;
        return;
    }
    // Whoever listened must not hear from another thread: of a change, of a layout's update, or
    // of the document's own end.
    const QList<QObject *> children = document->findChildren<QObject *>();
    for (QObject *child : children)
        QObject::disconnect(child, nullptr, nullptr, nullptr);
    QObject::disconnect(document, nullptr, nullptr, nullptr);
    // No thread's events reach it any more, and any thread may delete it.
    document->moveToThread(nullptr);
    retirementPool()->start([document] { delete document; });
}

void TextDocumentRetirement::waitForRetired()
{
    retirementPool()->waitForDone();
}
