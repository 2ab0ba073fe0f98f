#include "App/MenuBarExtra.h"
#include "Model/AppSettings.h"
#include "Model/NotesStore.h"
#include "Views/AppActions.h"
#include "tests/support/DrawnColours.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// A notes folder whose notes carry modification times a given number of minutes after a fixed
// moment.
class MenuBarExtraTest : public ::testing::Test
{
protected:
    void SetUp() override { settings.setNotesDirectory(home.notesPath()); }

    void writeNote(const QString &relative, int minutes)
    {
        const QString path = home.notesPath() + u'/' + relative;
        ASSERT_TRUE(TestSupport::writeFile(path, "x"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime(QDate(2025, 6, 1), QTime(9, 0), QTimeZone::utc()).addSecs(minutes * 60),
                         QFileDevice::FileModificationTime);
    }

    QStringList recentTitles() const
    {
        QStringList titles;
        for (const NoteItem *note : MenuBarExtra::recentNotes(store->notes()))
            titles.append(note->title());
        return titles;
    }

    QStringList entries(const QMenu *menu) const
    {
        QStringList texts;
        for (const QAction *entry : menu->actions())
            texts.append(entry->isSeparator() ? u"—"_qs : entry->text());
        return texts;
    }

    TestSupport::TemporaryHome home;
    AppSettings settings{home.path() + u"/settings.ini"_qs};
    FakePlatform platform;
    std::unique_ptr<NotesStore> store;
};

TEST_F(MenuBarExtraTest, RecentNotesAreTheEightNewestWithTiesInDisplayOrder)
{
    store = std::make_unique<NotesStore>(&settings, &platform);
    EXPECT_TRUE(recentTitles().isEmpty());
    store.reset();

    for (int i = 0; i < 12; ++i)
        writeNote(u"N%1.md"_qs.arg(i, 2, 10, QChar(u'0')), i);
    // Two notes modified at the same moment as N11, the newest.
    writeNote(u"Pari-a.md"_qs, 11);
    writeNote(u"Pari-b.md"_qs, 11);
    store = std::make_unique<NotesStore>(&settings, &platform);
    QStringList sameTime;
    for (const NoteItem *note : store->notes()) {
        if (note->title().startsWith(u"Pari") || note->title() == u"N11")
            sameTime.append(note->title());
    }
    const QStringList expected = sameTime + QStringList{u"N10"_qs, u"N09"_qs, u"N08"_qs, u"N07"_qs, u"N06"_qs};
    EXPECT_EQ(recentTitles(), expected);

    QList<NoteItem *> three = store->notes().mid(0, 3);
    EXPECT_EQ(MenuBarExtra::recentNotes(three).size(), 3);
}

TEST_F(MenuBarExtraTest, MenuListsRecentNotesByNameAndFolderAndOpensThem)
{
    writeNote(u"Casa/Lista & spesa.md"_qs, 2);
    writeNote(u"Lavoro.txt"_qs, 1);
    store = std::make_unique<NotesStore>(&settings, &platform);
    AppActions actions;
    MenuBarExtra extra(store.get(), &settings, &actions, nullptr);
    // No tray under the offscreen platform: no item, the menu still works.
    EXPECT_EQ(extra.trayIcon(), nullptr);

    Q_EMIT extra.menu()->aboutToShow();
    const QStringList expected = {
        u"Mostra Quillory\tMeta+Alt+N"_qs,
        u"—"_qs,
        u"Nuova nota"_qs,
        u"Nuova nota dagli appunti"_qs,
        u"—"_qs,
        u"Recenti"_qs,
        u"Lista && spesa  —  Casa"_qs,
        u"Lavoro"_qs,
        u"—"_qs,
        u"Impostazioni…"_qs,
        u"Esci da Quillory"_qs,
    };
    EXPECT_EQ(entries(extra.menu()), expected);

    // Choosing a recent note during a search clears it and selects the note.
    store->setSearchQuery(u"nulla di simile"_qs);
    store->setSelectedID(std::nullopt);
    extra.menu()->actions().at(7)->trigger();
    EXPECT_EQ(store->searchQuery(), QString());
    ASSERT_NE(store->selectedItem(), nullptr);
    EXPECT_EQ(store->selectedItem()->title(), u"Lavoro"_qs);

    // With summon disabled, no key beside "Mostra Quillory".
    settings.setShortcut(std::nullopt, ShortcutAction::summon);
    Q_EMIT extra.menu()->aboutToShow();
    EXPECT_EQ(extra.menu()->actions().at(0)->text(), u"Mostra Quillory"_qs);
}

// The panel's colour is not known: the mark must read on a black panel and on a white one,
// whichever fill the desktop's scheme gives it. On each panel, the mark's fill or its outline
// stands out clearly from the panel, and the outline stands out from the fill.
TEST_F(MenuBarExtraTest, TheMarkReadsOnBlackAndOnWhitePanels)
{
    for (const auto scheme : {DesktopColorScheme::light, DesktopColorScheme::dark, DesktopColorScheme::noPreference}) {
        const QColor fill = MenuBarExtra::markColour(scheme);
        const QIcon icon = MenuBarExtra::icon(fill);
        const QList<QSize> sizes = icon.availableSizes();
        ASSERT_FALSE(sizes.isEmpty());
        EXPECT_EQ(sizes.first().height(), 16);
        EXPECT_GT(sizes.first().width(), 16);
        for (const QColor panel : {QColor(Qt::black), QColor(Qt::white)}) {
            QImage image(sizes.first(), QImage::Format_RGB32);
            image.fill(panel);
            QPainter painter(&image);
            icon.paint(&painter, image.rect());
            painter.end();
            // The colours drawn, by how far they stand from the panel: the most distant one is
            // what the eye reads the mark by.
            const QColor ink = DrawnColours::strongestInk(image, panel);
            EXPECT_GE(DrawnColours::contrast(ink, panel), 7.0)
                << "scheme " << int(scheme) << " on " << panel.name().toStdString() << ": " << ink.name().toStdString();
            int inked = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    inked += DrawnColours::contrast(image.pixelColor(x, y), panel) >= 7.0;
            }
            EXPECT_GT(inked, 20) << "scheme " << int(scheme) << " on " << panel.name().toStdString();
        }
    }
    // The fill follows the scheme: light on a dark desktop, dark on a light one.
    EXPECT_GT(MenuBarExtra::markColour(DesktopColorScheme::dark).lightnessF(), 0.8);
    EXPECT_LT(MenuBarExtra::markColour(DesktopColorScheme::light).lightnessF(), 0.2);
}

} // namespace
