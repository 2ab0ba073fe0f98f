#include "Model/NoteTextPreloader.h"
#include "QuilloryCore/Files/NoteFileStore.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

TEST(NoteTextPreloaderTest, ANewPassReplacesTheOneStillReadingSoEachTextArrivesOnce)
{
    TestSupport::TemporaryHome home;
    QStringList urls;
    for (int i = 0; i < 50; ++i) {
        const QString url = home.notesPath() + QStringLiteral("/Nota %1.md").arg(i);
        ASSERT_TRUE(TestSupport::writeFile(url, QByteArray("testo ") + QByteArray::number(i)));
        urls.append(url);
    }
    QMap<QString, int> delivered;
    NoteTextPreloader preloader([&](const PreloadedText &text) { ++delivered[text.url]; }, 10);
    const NoteFileStore store(home.notesPath());

    // A refresh while the first pass runs asks again for every text still unread.
    preloader.start(store, urls);
    preloader.start(store, urls);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() == urls.size(); }, 5000));
    QTest::qWait(100);
    for (const QString &url : urls)
        EXPECT_EQ(delivered.value(url), 1) << qPrintable(url);
}

// Texts go over in batches; a main thread that runs out of its turn with part of a batch left
// takes that part first at its next turn, so texts still arrive in the order asked, each once,
// the last short batch too.
TEST(NoteTextPreloaderTest, TextsArriveInTheOrderAskedAcrossBatchesAndTurns)
{
    TestSupport::TemporaryHome home;
    QStringList urls;
    for (int i = 0; i < int(NoteTextPreloader::batchTexts) * 2 + 5; ++i) {
        const QString url = home.notesPath() + QStringLiteral("/Nota %1.md").arg(i);
        ASSERT_TRUE(TestSupport::writeFile(url, QByteArray("testo ") + QByteArray::number(i)));
        urls.append(url);
    }
    QStringList delivered;
    NoteTextPreloader preloader(
        [&](const PreloadedText &text) {
            delivered.append(text.url);
            // Every few texts use up the turn.
            if (delivered.size() % 7 == 0)
                QThread::msleep(NoteTextPreloader::turnBudget.count() + 1);
        },
        10);
    preloader.start(NoteFileStore(home.notesPath()), urls);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preloader.isBusy(); }, 10000));
    EXPECT_EQ(delivered, urls);
}

} // namespace
