// Switching the appearance while the window is up recolours what is already on screen, as at
// start: each check reads the pixels the sidebar draws and compares them with the colours the
// new palette gives, for light → dark → light.

#include "tests/Views/Sidebar/SidebarFixture.h"
#include "tests/support/DrawnColours.h"

#include "Views/Shared/Theme.h"
#include "Views/Sidebar/SearchField.h"
#include "Views/Sidebar/SidebarFooter.h"
#include "Views/Sidebar/SidebarItemDelegate.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

namespace {

using DrawnColours::over;

class LiveAppearanceTest : public SidebarFixture
{
protected:
    void SetUp() override
    {
        SidebarFixture::SetUp();
        // Empty notes: the second line of a row holds the badge alone.
        writeNote(QStringLiteral("Prima.txt"), "", 0);
        writeNote(QStringLiteral("Seconda.md"), "", 10);
        load();
        store->setSelectedID(std::nullopt);
        show();
        // No caret in the search field: its placeholder is what is read there.
        list().setFocus();
    }

    void TearDown() override
    {
        SidebarFixture::TearDown();
        QApplication::setPalette(saved);
    }

    // Where a child's area lies in the sidebar's own picture.
    QRect areaOf(const QWidget *child, QRect area = {}) const
    {
        if (area.isNull())
            area = child->rect();
        return QRect(child->mapTo(view.get(), area.topLeft()), area.size());
    }

    // The strongest ink drawn in an area, against what it should be in the palette in force.
    void expectInk(const QImage &picture, const QRect &area, const QColor &background, const QColor &wanted,
                   int tolerance, const char *what) const
    {
        const QColor drawn = DrawnColours::strongestInk(picture, background, area);
        EXPECT_LE(DrawnColours::distance(drawn, wanted), tolerance)
            << what << " in the " << (Theme::isDark(QApplication::palette()) ? "dark" : "light") << " palette: drawn "
            << drawn.name().toStdString() << ", wanted " << wanted.name().toStdString();
    }

    QPalette saved = QApplication::palette();
};

TEST_F(LiveAppearanceTest, TheSidebarRecoloursAtOnceInBothDirections)
{
    for (const QPalette &palette : {Theme::lightPalette(), Theme::darkPalette(), Theme::lightPalette()}) {
        QApplication::setPalette(palette);
        QCoreApplication::processEvents();
        const QImage picture = DrawnColours::grab(view.get());
        const QColor background = Theme::sidebarBackground().resolved(palette);
        const auto ink = [&](const ThemeColor &colour, const QColor &under) { return over(colour.resolved(palette), under); };

        // The column under the rows, and below the last one.
        const QRect below = areaOf(list().viewport(), QRect(0, list().viewport()->height() - 10, 40, 6));
        EXPECT_EQ(picture.pixelColor(below.center()).rgb(), background.rgb());

        // A note row: the title in the text colour, the badge of each format in its tint.
        for (const auto &[title, format] : {std::pair{QStringLiteral("Prima"), NoteFormat(NoteFormat::plain)},
                                            std::pair{QStringLiteral("Seconda"), NoteFormat(NoteFormat::markdown)}}) {
            const QRect row = areaOf(list().viewport(), rectOf(rowOf(title)));
            // The last row also holds the empty band below the list: only its note counts.
            const int half = int(SidebarItemDelegate::noteRowHeight) / 2;
            const QRect firstLine(row.left(), row.top(), row.width() / 2, half);
            const QRect badge(row.left(), row.top() + half, 32, half);
            expectInk(picture, firstLine, background, palette.color(QPalette::WindowText), 40, "title");
            expectInk(picture, badge, background, ink(Theme::formatTint(format), background), 40, "badge");
        }

        // The search field's placeholder on its faint box.
        QLineEdit *field = view->searchField()->lineEdit();
        ASSERT_TRUE(field->text().isEmpty());
        const QColor box = ink(Theme::searchFill(), background);
        expectInk(picture, areaOf(field), box, over(palette.color(QPalette::PlaceholderText), box), 60, "placeholder");

        // The footer's count, in the quieter text colour.
        expectInk(picture, areaOf(view->footer()->countLabel()), background,
                  ink(ThemeColor::paletteRole(QPalette::WindowText, 0.45), background), 40, "note count");
    }
}

} // namespace
