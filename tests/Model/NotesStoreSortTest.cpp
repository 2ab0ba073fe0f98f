#include "tests/support/NotesStoreFixture.h"

#include <algorithm>

namespace {

struct Dated
{
    const char *title;
    QDateTime created;
    qint32 createdNanoseconds;
    QDateTime modified;
    qint32 modifiedNanoseconds;
};

QDateTime utc(int seconds, int milliseconds = 0)
{
    return QDateTime(QDate(2025, 6, 1), QTime(9, 0), QTimeZone::utc()).addSecs(seconds).addMSecs(milliseconds);
}

std::unique_ptr<NoteItem> makeNote(const QString &notes, const Dated &dated)
{
    NoteFileInfo info{notes + u'/' + QString::fromUtf8(dated.title) + QStringLiteral(".md"), dated.created,
                      dated.modified, 1, std::nullopt, {}, std::nullopt};
    auto note = std::make_unique<NoteItem>(info);
    note->setCreated(dated.created, dated.createdNanoseconds);
    note->setModified(dated.modified, dated.modifiedNanoseconds);
    return note;
}

} // namespace

class NotesStoreSortTest : public NotesStoreFixture
{
};

// The model's sort of a date order reads the dates directly and asks for titles only where the
// dates tie; it must give exactly the order of NoteSortOrder's sort over the notes' full keys,
// ties, nanoseconds, the same instant in another time zone and the distant past included, and
// whatever order the notes come in.
TEST_F(NotesStoreSortTest, DateOrdersMatchTheSortOfTheFullKeys)
{
    const QDateTime sameInstantElsewhere = utc(60).toTimeZone(QTimeZone(3600));
    const QList<Dated> table{
        {"Nota 10", utc(60), 0, utc(600), 0},
        {"Nota 2", utc(60), 0, utc(600), 0},              // same dates: the title decides, numbers by value
        {"nota 2", sameInstantElsewhere, 0, utc(600), 0}, // same instant, another zone; case last
        {"Alba", utc(60), 5, utc(600, 1), 700'000},       // the same millisecond: nanoseconds decide
        {"Brina", utc(60), 7, utc(600, 1), 300'000},
        {"Cielo", utc(-3600), 0, utc(900), 0},
        {"Duna", NoteFileInfo::distantPast(), 0, NoteFileInfo::distantPast(), 0},
        {"Eco", utc(30), 0, utc(600, 1), 700'000},
        {"Fiume", utc(60), 5, utc(-10), 0},
    };
    NotesStore &model = load();
    std::vector<std::unique_ptr<NoteItem>> owned;
    QList<NoteItem *> notes;
    for (const Dated &dated : table) {
        owned.push_back(makeNote(notesPath(), dated));
        notes.append(owned.back().get());
    }
    QList<NoteItem *> reversed = notes;
    std::reverse(reversed.begin(), reversed.end());
    QList<NoteItem *> rotated = notes;
    std::rotate(rotated.begin(), rotated.begin() + 4, rotated.end());

    for (const NoteSortOrder order : {NoteSortOrder::created, NoteSortOrder::modified, NoteSortOrder::title}) {
        settings->setSortOrder(order);
        for (const QList<NoteItem *> &input : {notes, reversed, rotated}) {
            const QList<NoteItem *> expected = order.sorted(input, [](NoteItem *note) { return note->sortKey(); });
            EXPECT_EQ(titles(model.sorted(input)), titles(expected)) << order.rawValue().toStdString();
        }
    }
}

// A save re-dates its note. Where that date shows in the sidebar (the date group of a note
// outside the folders, in the order by modification date) the sections follow; whatever the
// order, they are what a rebuild from scratch gives.
TEST_F(NotesStoreSortTest, SectionsAfterASaveAreThoseOfARebuild)
{
    for (const NoteSortOrder order : {NoteSortOrder::modified, NoteSortOrder::created, NoteSortOrder::title}) {
        for (const QString &saved : {QStringLiteral("Sopra"), QStringLiteral("Uno")}) {
            SCOPED_TRACE(qPrintable(order.rawValue() + u' ' + saved));
            QDir(notesPath()).mkpath(QStringLiteral("Lavoro"));
            writeNote(QStringLiteral("Lavoro/Uno.md"), "uno", 200);
            writeNote(QStringLiteral("Sotto.md"), "sotto", 0);
            // The newest note of all: its save moves nothing, only its date.
            writeNote(QStringLiteral("Sopra.md"), "sopra", 300);
            settings->setSortOrder(order);
            NotesStore &model = load();
            ASSERT_TRUE(waitForAllTexts());
            const QList<SidebarSection> before = model.sidebarSections();
            NoteItem *item = note(saved);
            type(item, QStringLiteral(" e altro"));
            ASSERT_TRUE(model.save(item));
            const QList<SidebarSection> afterSave = model.sidebarSections();
            // A search typed and cleared drops every kept section.
            model.setSearchQuery(QStringLiteral("zz"));
            model.setSearchQuery(QString());
            EXPECT_EQ(afterSave, model.sidebarSections());
            if (order == NoteSortOrder::modified && saved == QStringLiteral("Sopra"))
                EXPECT_NE(afterSave, before) << "the saved note's date group";
            store.reset();
            QDir(notesPath()).removeRecursively();
        }
    }
}

// The title order keeps each note's collation key as long as its title: switching orders back
// and forth and moving notes to a folder make no key again, a rename makes one for the new
// title alone, and the order follows the new title.
TEST_F(NotesStoreSortTest, TheTitleOrderMakesOneKeyPerTitle)
{
    QDir(notesPath()).mkpath(QStringLiteral("Lavoro"));
    for (const char *title : {"Nota 10", "Nota 2", "nota 2", "Alba", "Zefiro"})
        writeNote(QString::fromUtf8(title) + QStringLiteral(".md"), "testo", 0);
    NotesStore &model = load();
    // Sorting the model's order again with the comparison of full keys leaves it as it is.
    const auto inTitleOrder = [&model] {
        const QList<NoteItem *> resorted =
                NoteSortOrder(NoteSortOrder::title).sorted(model.notes(), [](NoteItem *note) { return note->sortKey(); });
        return resorted == model.notes();
    };

    settings->setSortOrder(NoteSortOrder::title);
    model.resort();
    EXPECT_TRUE(inTitleOrder()) << titles(model.notes()).join(u',').toStdString();
    EXPECT_EQ(model.titleKeysMade(), 5);

    settings->setSortOrder(NoteSortOrder::modified);
    model.resort();
    settings->setSortOrder(NoteSortOrder::title);
    model.resort();
    model.move({note(QStringLiteral("Alba")), note(QStringLiteral("Zefiro"))}, QStringLiteral("Lavoro"));
    EXPECT_TRUE(inTitleOrder()) << titles(model.notes()).join(u',').toStdString();
    EXPECT_EQ(model.titleKeysMade(), 5) << "no title changed";

    model.rename(note(QStringLiteral("Zefiro")), QStringLiteral("Aurora"));
    EXPECT_EQ(titles(model.notes()).mid(0, 2), (QStringList{QStringLiteral("Alba"), QStringLiteral("Aurora")}));
    EXPECT_TRUE(inTitleOrder()) << titles(model.notes()).join(u',').toStdString();
    EXPECT_EQ(model.titleKeysMade(), 6);
}
