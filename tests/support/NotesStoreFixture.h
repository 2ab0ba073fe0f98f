#pragma once

// A notes model over a real temporary notes folder, with the fake platform (clock, beeps,
// clipboard) and settings in a temporary INI file. Shared by the model's test files.

#include "FakePlatform.h"
#include "TestSupport.h"
#include "Model/AppSettings.h"
#include "Model/NotesStore.h"
#include "QuilloryCore/Files/NoteSortOrder.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>

class NotesStoreTestAccess
{
public:
    // A folder event as the watcher reports it.
    static void folderReported(NotesStore &store, const QString &directory, const QStringList &names)
    {
        store.directoryEntriesChanged(directory, names);
    }
    static void attachPreloaded(NotesStore &store, const QString &url, const NoteFileContents &contents)
    {
        store.attachPreloaded(url, contents);
    }
    static bool isReadingTexts(const NotesStore &store) { return store.m_preloader->isBusy(); }
    // Whether a save writes on a thread of its own, or its outcome is still to be taken.
    static bool isSaving(const NotesStore &store) { return !store.m_savesInFlight.empty(); }
    // Stops the reading of every unread text in the background; reads asked for go on.
    static void stopBackgroundReading(NotesStore &store) { store.m_preloader->start(store.m_fileStore, {}); }
    // The same for a read asked for when the note knew its file as askedAt.
    static void attachAsked(NotesStore &store, const QString &url, const NoteFileContents &contents,
                            const NoteFileStamp &askedAt)
    {
        store.attachPreloaded(PreloadedText{url, NoteText::fromFileText(contents.text), QString(), contents.version,
                                            askedAt, std::nullopt});
    }
    // The first lines of such a read, from the file as stamp says.
    static void attachAskedHead(NotesStore &store, const QString &url, const QString &headText,
                                const NoteFileStamp &stamp, const NoteFileStamp &askedAt)
    {
        PreloadedText head{url, NoteText::fromFileText(headText), QString(), {stamp, {}, std::nullopt}, askedAt,
                           std::nullopt};
        head.isHead = true;
        store.attachPreloaded(head);
    }
};

class NotesStoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform.setCurrentDate(QDateTime(QDate(2025, 6, 10), QTime(12, 0), QTimeZone::utc()));
        settings = std::make_unique<AppSettings>(home.path() + QStringLiteral("/settings.ini"));
        settings->setNotesDirectory(notesPath());
    }

    void TearDown() override
    {
        store.reset();
    }

    QString notesPath() const { return home.notesPath(); }
    QString path(const QString &relative) const { return notesPath() + u'/' + relative; }

    // Writes a note file with a given modification time (seconds after a fixed day), so that
    // creation and modification orders are predictable.
    void writeNote(const QString &relative, const QByteArray &text, int secondsOffset = 0)
    {
        ASSERT_TRUE(TestSupport::writeFile(path(relative), text));
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QDateTime when = QDateTime(QDate(2025, 6, 1), QTime(9, 0), QTimeZone::utc()).addSecs(secondsOffset);
        file.setFileTime(when, QFileDevice::FileModificationTime);
    }

    NotesStore &load()
    {
        store = std::make_unique<NotesStore>(settings.get(), &platform);
        return *store;
    }

    NoteItem *note(const QString &title) const
    {
        for (NoteItem *item : store->notes()) {
            if (item->title() == title)
                return item;
        }
        return nullptr;
    }

    QStringList titles(const QList<NoteItem *> &notes) const
    {
        QStringList result;
        for (const NoteItem *item : notes)
            result.append(item->title());
        return result;
    }

    // Types at the end of a note's text as a user would (an undoable edit).
    void type(NoteItem *item, const QString &text)
    {
        QTextCursor cursor(item->document()->textDocument());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    }

    bool waitForAllTexts()
    {
        return QTest::qWaitFor([this] {
            for (const NoteItem *item : store->notes()) {
                if (!item->document())
                    return false;
            }
            return true;
        }, 5000);
    }

    // Lets the saves writing beside the window land through the event loop, as they do in the
    // program: their outcomes taken, then whatever waited for them (the next save, commands).
    bool waitForSaves()
    {
        return QTest::qWaitFor([this] { return !NotesStoreTestAccess::isSaving(*store); }, 20000);
    }

    // Lets the layout file's writes beside the window land, and a failure among them be told.
    bool waitForLayout() const
    {
        return QTest::qWaitFor([this] { return !store || !store->isWritingLayout(); }, 20000);
    }

    TestSupport::TemporaryHome home;
    FakePlatform platform;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<NotesStore> store;
};
