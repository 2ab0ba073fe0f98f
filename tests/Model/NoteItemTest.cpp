/*
 * Tests NoteItem: a file listing supplies its url, dates and folder, and the file name gives its
 * title and format. Change signals fire only when a value really changes, except for the document
 * and revision signals. A destroyed item never runs its scheduled save, and its kept text stays in
 * step with edits made straight on its document. Every item is built from infoFor, so no result
 * depends on the clock, and the save test moves time only through FakePlatform's advance.
 */
#include "Model/NoteItem.h"
#include "tests/support/FakePlatform.h"

#include <QSignalSpy>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Builds a listing with a fixed UTC creation time and a modification time three days later, so
// created and modified always differ; the folder is none unless one is passed.
NoteFileInfo infoFor(const QString &url, std::optional<QString> folder = std::nullopt)
{
    const QDateTime created(QDate(2025, 1, 2), QTime(8, 0), QTimeZone::utc());
    return NoteFileInfo{url, created, created.addDays(3), 42, std::move(folder)};
}

} // namespace

TEST(NoteItemTest, TakesTheListingAndAFreshIdentity)
{
    const NoteFileInfo info = infoFor(QStringLiteral("/n/Lavoro/Piano.md"), QStringLiteral("Lavoro"));
    const NoteItem first(info);
    const NoteItem second(info);
    // Two items built from one listing get different ids, so an item's identity is not taken from
    // its url.
    EXPECT_NE(first.id(), second.id());
    EXPECT_FALSE(first.id().isNull());
    EXPECT_EQ(first.url(), info.url);
    EXPECT_EQ(first.created(), info.created);
    EXPECT_EQ(first.modified(), info.modified);
    EXPECT_EQ(first.knownModificationDate(), info.modified);
    EXPECT_EQ(first.folder(), info.folder);
    EXPECT_EQ(first.snippet(), QString());
    EXPECT_EQ(first.characterCount(), 0);
    EXPECT_FALSE(first.isDirty());
    EXPECT_FALSE(first.showsPreview());
    EXPECT_FALSE(first.loadError().has_value());
    EXPECT_EQ(first.revision(), 0);
    EXPECT_EQ(first.document(), nullptr);
}

TEST(NoteItemTest, TitleAndFormatComeFromTheFileName)
{
    struct Case
    {
        QString url;
        QString title;
        NoteFormat format;
    };
    // Only the last dot of the file name starts the extension, so inner dots stay in the title.
    // ".JSON" still gives json, a dot in a folder name is not an extension, and an unknown
    // extension is cut from the title yet gives plain.
    const Case cases[] = {
        {QStringLiteral("/n/Lista.della.spesa.md"), QStringLiteral("Lista.della.spesa"), NoteFormat::markdown},
        {QStringLiteral("/n/nota"), QStringLiteral("nota"), NoteFormat::plain},
        {QStringLiteral("/n/Dati.JSON"), QStringLiteral("Dati"), NoteFormat::json},
        {QStringLiteral("/n/v1.2/nota"), QStringLiteral("nota"), NoteFormat::plain},
        {QStringLiteral("/n/strano.xyz"), QStringLiteral("strano"), NoteFormat::plain},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        const NoteItem item(infoFor(c.url));
        EXPECT_EQ(item.title(), c.title);
        EXPECT_EQ(item.format(), c.format);
    }
}

TEST(NoteItemTest, CanPreviewUpToOneMillionCharacters)
{
    NoteItem markdown(infoFor(QStringLiteral("/n/a.md")));
    EXPECT_TRUE(markdown.canPreview()); // not loaded yet
    QSignalSpy canPreview(&markdown, &NoteItem::canPreviewChanged);
    // The bound is inclusive: 1'000'000 characters still preview, and 1'000'001 no longer do.
    markdown.setCharacterCount(1'000'000);
    EXPECT_TRUE(markdown.canPreview());
    markdown.setCharacterCount(1'000'001);
    EXPECT_FALSE(markdown.canPreview());
    markdown.setCharacterCount(2'000'000);
    // Going from 1'000'001 to 2'000'000 leaves canPreview false, so only the single crossing is
    // signalled.
    EXPECT_EQ(canPreview.count(), 1);

    NoteItem plain(infoFor(QStringLiteral("/n/a.txt")));
    EXPECT_FALSE(plain.canPreview());
    QSignalSpy plainCanPreview(&plain, &NoteItem::canPreviewChanged);
    // Changing the extension from .txt to .csv turns previewing on and signals once.
    plain.setUrl(QStringLiteral("/n/a.csv"));
    EXPECT_TRUE(plain.canPreview());
    EXPECT_EQ(plainCanPreview.count(), 1);
}

TEST(NoteItemTest, NotifiesOnlyRealChanges)
{
    NoteItem item(infoFor(QStringLiteral("/n/Piano.md")));
    QSignalSpy dirty(&item, &NoteItem::dirtyChanged);
    QSignalSpy url(&item, &NoteItem::urlChanged);
    QSignalSpy title(&item, &NoteItem::titleChanged);
    QSignalSpy format(&item, &NoteItem::formatChanged);
    QSignalSpy folder(&item, &NoteItem::folderChanged);
    QSignalSpy loadError(&item, &NoteItem::loadErrorChanged);

    item.setDirty(true);
    item.setDirty(true);
    EXPECT_EQ(dirty.count(), 1);

    // Moved into a folder: same title and format.
    item.setUrl(QStringLiteral("/n/Lavoro/Piano.md"));
    // Only the folder part of the path changes, so the title and format signals stay silent while
    // url and folder each fire once.
    item.setFolder(QStringLiteral("Lavoro"));
    item.setFolder(QStringLiteral("Lavoro"));
    EXPECT_EQ(url.count(), 1);
    EXPECT_EQ(title.count(), 0);
    EXPECT_EQ(format.count(), 0);
    EXPECT_EQ(folder.count(), 1);

    // Converted: same title, new format.
    item.setUrl(QStringLiteral("/n/Lavoro/Piano.json"));
    // Renaming .md to .json keeps the title and changes only the format.
    EXPECT_EQ(title.count(), 0);
    EXPECT_EQ(format.count(), 1);

    item.setLoadError(QStringLiteral("Permesso negato"));
    item.setLoadError(QStringLiteral("Permesso negato"));
    item.setLoadError(std::nullopt);
    // The repeated error counts once, and clearing it to none counts again.
    EXPECT_EQ(loadError.count(), 2);
}

TEST(NoteItemTest, DocumentAndRevisionAlwaysNotify)
{
    NoteItem item(infoFor(QStringLiteral("/n/a.md")));
    QSignalSpy document(&item, &NoteItem::documentChanged);
    QSignalSpy revision(&item, &NoteItem::revisionChanged);
    item.setDocument(std::make_unique<NoteDocument>(QStringLiteral("testo")));
    EXPECT_EQ(document.count(), 1);
    EXPECT_EQ(item.document()->text(), QStringLiteral("testo"));
    // Unlike the setters above, incrementRevision signals on every call because the value always
    // moves.
    item.incrementRevision();
    item.incrementRevision();
    EXPECT_EQ(item.revision(), 2);
    EXPECT_EQ(revision.count(), 2);
}

TEST(NoteItemTest, ADroppedItemNeverRunsItsPendingSave)
{
    FakePlatform platform;
    int saves = 0;
    auto item = std::make_unique<NoteItem>(infoFor(QStringLiteral("/n/a.md")));
    // The item is passed as the context of the scheduled call.
    item->saveTask().schedule(platform, std::chrono::milliseconds(500), item.get(), [&saves] { ++saves; });
    EXPECT_TRUE(item->saveTask().isPending());
    item.reset();
    platform.advance(std::chrono::seconds(1));
    EXPECT_EQ(saves, 0);
    // No call stays queued either: destroying the item withdraws the save instead of merely
    // skipping it.
    EXPECT_EQ(platform.pendingCalls(), 0);
}

// A document built but never shown has no layout, so Qt reports none of its changes: the kept
// text must still follow every change, the program's own included. A reload keeps the file's
// text at once, as a load does.
TEST(NoteItemTest, KeptTextFollowsChangesToADocumentWithoutLayout)
{
    struct Case
    {
        const char *name;
        std::function<void(NoteItem &)> change;
        QString expected;
        // Only a reload keeps its text at once; every other change leaves the kept text stale
        // until text() rebuilds it.
        bool keptAtOnce = false;
    };
    const auto typeAtEnd = [](NoteItem &item) {
        // The cursor edits the QTextDocument directly and bypasses NoteItem, so only the item's
        // own tracking can see the change.
        QTextCursor cursor(item.document()->textDocument());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral(" due"));
    };
    const Case cases[] = {
        {"typed through a cursor", typeAtEnd, QStringLiteral("uno\ndue due")},
        {"typed, then undone",
         [&](NoteItem &item) {
             typeAtEnd(item);
             (void)item.text();
             item.document()->textDocument()->undo();
         },
         QStringLiteral("uno\ndue")},
        {"typed, let go of, then undone",
         [&](NoteItem &item) {
             typeAtEnd(item);
             item.dropStaleText();
             item.document()->textDocument()->undo();
         },
         QStringLiteral("uno\ndue")},
        {"reloaded from disk", [](NoteItem &item) { item.reloadFileText(QStringLiteral("tre\r\nquattro")); },
         QStringLiteral("tre\nquattro"), true},
        {"replaced by the program", [](NoteItem &item) { item.replaceText(QStringLiteral("cinque")); },
         QStringLiteral("cinque")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NoteItem item(infoFor(QStringLiteral("/n/a.txt")));
        item.setText(NoteText::fromFileText(QStringLiteral("uno\ndue")));
        ASSERT_NE(item.document(), nullptr);
        EXPECT_EQ(item.text().toString(), QStringLiteral("uno\ndue"));
        // A current text is kept.
        item.dropStaleText();
        // A kept text that still matches the document survives dropStaleText.
        EXPECT_TRUE(item.hasCurrentText());
        EXPECT_EQ(item.text().toString(), QStringLiteral("uno\ndue"));
        c.change(item);
        EXPECT_EQ(item.hasCurrentText(), c.keptAtOnce);
        item.dropStaleText();
        EXPECT_EQ(item.hasCurrentText(), c.keptAtOnce);
        // Asking for the text of a stale item rebuilds it from the document and keeps it again.
        EXPECT_EQ(item.text().toString(), c.expected);
        EXPECT_TRUE(item.hasCurrentText());
        EXPECT_EQ(item.plainText(), c.expected);
    }
}
