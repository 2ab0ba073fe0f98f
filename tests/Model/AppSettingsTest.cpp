/*
 * Tests AppSettings, which reads each setting from an INI file through QSettings, falls back to a
 * default on any missing or malformed value, and writes each assignment back. The fixture writes
 * hand-made files under fresh names and loads a new AppSettings from the latest one. stored()
 * reads a key straight through QSettings to see what landed on disk. Change signals fire only when
 * a value actually differs. The last tests read raw bytes to show that writes reach the file
 * without waiting for teardown and in order, and that finishWriting and destruction both wait for
 * writes still on their way.
 */
#include "Model/AppSettings.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using Modifiers = KeyShortcut::Modifiers;

// A settings file in a temporary home, written by hand where the test needs the text on disk.
class AppSettingsTest : public ::testing::Test
{
protected:
    // The path depends on files, so after writeIni, both load and stored point at the newest file.
    QString iniPath() const { return home.path() + u"/settings-%1.ini"_qs.arg(files); }
    // A new file each time: QSettings caches a file per path and may not notice a rewrite
    // within the same second.
    void writeIni(const QByteArray &body)
    {
        // The counter moves before the path is built, so the write and later reads share one fresh
        // name.
        ++files;
        // Top-level QSettings keys live in the General section, so a body of bare key=value lines
        // needs this header.
        ASSERT_TRUE(TestSupport::writeFile(iniPath(), "[General]\n" + body));
    }
    // Each call builds a new instance that reads the file afresh, so a test can compare two loads.
    std::unique_ptr<AppSettings> load() { return std::make_unique<AppSettings>(iniPath()); }
    // This bypasses AppSettings and shows the raw value as QSettings parses it from the file.
    QVariant stored(const char *key) const { return QSettings(iniPath(), QSettings::IniFormat).value(key); }

    TestSupport::TemporaryHome home;
    int files = 0;
};

void expectDefaults(const AppSettings &s, const std::string &context)
{
    EXPECT_EQ(s.notesDirectory(), AppSettings::defaultDirectory()) << context;
    EXPECT_EQ(s.fontSize(), 13) << context;
    EXPECT_EQ(s.fontStyle(), EditorFontStyle::monospaced) << context;
    EXPECT_TRUE(s.wrapLines()) << context;
    EXPECT_EQ(s.defaultFormat(), NoteFormat::markdown) << context;
    EXPECT_EQ(s.sortOrder(), NoteSortOrder::created) << context;
    EXPECT_TRUE(s.autoDetectFormat()) << context;
    EXPECT_EQ(s.appearance(), AppAppearance::system) << context;
    EXPECT_TRUE(s.showsMenuBarExtra()) << context;
    EXPECT_FALSE(s.tarqProjectID().has_value()) << context;
    EXPECT_FALSE(s.tarqAgentToolID().has_value()) << context;
    EXPECT_TRUE(s.tarqSubmitAfterPaste()) << context;
    EXPECT_TRUE(s.tarqBringToFront()) << context;
    EXPECT_TRUE(s.customShortcuts().isEmpty()) << context;
    EXPECT_TRUE(s.disabledShortcuts().isEmpty()) << context;
}

} // namespace

TEST_F(AppSettingsTest, MissingOrUnreadableValuesGiveTheDefaults)
{
    // tarqMode is among the keys but not in expectDefaults, so its default is checked on its own.
    const QByteArray keys[] = {"notesDirectory", "fontSize", "fontStyle", "wrapLines", "defaultFormat",
                               "sortOrder", "autoDetectFormat", "appearance", "showsMenuBarExtra",
                               "tarqMode", "tarqProjectID", "tarqAgentToolID", "tarqSubmitAfterPaste",
                               "tarqBringToFront", "shortcuts", "disabledShortcuts"};
    // Each kind of garbage goes into every key at once.
    const QByteArray garbage[] = {"", "NO", "yes", "nan", "-inf", "a, b", "@ByteArray(true)",
                                  "@Invalid()", "System", "relative/folder", "\"{\\\"search\\\":1}\""};
    {
        writeIni("");
        const auto settings = load();
        expectDefaults(*settings, "empty file");
        EXPECT_EQ(settings->tarqMode(), QStringLiteral("newSession"));
    }
    for (const QByteArray &value : garbage) {
        QByteArray body;
        for (const QByteArray &key : keys)
            body += key + '=' + value + '\n';
        writeIni(body);
        expectDefaults(*load(), value.toStdString());
    }
    // Booleans are the words QSettings writes: a number is no boolean.
    writeIni("wrapLines=0\ntarqBringToFront=0\n");
    EXPECT_TRUE(load()->wrapLines());
    EXPECT_TRUE(load()->tarqBringToFront());
    // tarqMode keeps any string, but a list or bytes are not one.
    writeIni("tarqMode=a, b\n");
    EXPECT_EQ(load()->tarqMode(), QStringLiteral("newSession"));
    writeIni("tarqMode=openSession\n");
    EXPECT_EQ(load()->tarqMode(), QStringLiteral("openSession"));
}

TEST_F(AppSettingsTest, FontSizeReadsRoundedIntoItsRange)
{
    const struct
    {
        const char *stored;
        double read;
    } cases[] = {
        {"0", 13},    {"8.4", 9},   {"12.5", 13}, {"12.49", 12}, {"13.5", 14},
        {"40", 28},   {"-3", 9},    {"-12.5", 9}, {"inf", 13},   {"28.4", 28},
        {"7.5", 9},   {"1e400", 13},
    };
    for (const auto &c : cases) {
        writeIni(QByteArray("fontSize=") + c.stored + '\n');
        EXPECT_EQ(load()->fontSize(), c.read) << c.stored;
    }
    // The setter stores what it is given; the next start corrects it.
    auto settings = load();
    // The setter writes 8 unchanged; only reading the file back holds it to 9.
    settings->setFontSize(8);
    settings.reset();
    EXPECT_EQ(stored("fontSize").toDouble(), 8);
    EXPECT_EQ(load()->fontSize(), 9);
}

TEST_F(AppSettingsTest, ValuesWrittenByHandAreRead)
{
    // The disabled list drops the unknown name and merges the repeated one, leaving summon alone.
    writeIni("notesDirectory=/srv/note\n"
             "fontStyle=system\n"
             "wrapLines=false\n"
             "defaultFormat=json\n"
             "sortOrder=title\n"
             "autoDetectFormat=false\n"
             "appearance=dark\n"
             "showsMenuBarExtra=false\n"
             "tarqProjectID=7\n"
             "tarqAgentToolID=-2\n"
             "tarqSubmitAfterPaste=false\n"
             "tarqBringToFront=false\n"
             "disabledShortcuts=summon, nessuna, summon\n");
    const auto s = load();
    EXPECT_EQ(s->notesDirectory(), QStringLiteral("/srv/note"));
    EXPECT_EQ(s->fontStyle(), EditorFontStyle::system);
    EXPECT_FALSE(s->wrapLines());
    EXPECT_EQ(s->defaultFormat(), NoteFormat::json);
    EXPECT_EQ(s->sortOrder(), NoteSortOrder::title);
    EXPECT_FALSE(s->autoDetectFormat());
    EXPECT_EQ(s->appearance(), AppAppearance::dark);
    EXPECT_FALSE(s->showsMenuBarExtra());
    EXPECT_EQ(s->tarqProjectID(), 7);
    EXPECT_EQ(s->tarqAgentToolID(), -2);
    EXPECT_FALSE(s->tarqSubmitAfterPaste());
    EXPECT_FALSE(s->tarqBringToFront());
    EXPECT_EQ(s->disabledShortcuts(), AppSettings::DisabledShortcuts{ShortcutAction::summon});
    // A one-element list comes back from the file as a plain string.
    writeIni("disabledShortcuts=search\n");
    EXPECT_EQ(load()->disabledShortcuts(), AppSettings::DisabledShortcuts{ShortcutAction::search});
}

TEST_F(AppSettingsTest, EveryAssignmentIsWrittenButOnlyChangesNotify)
{
    auto settings = load();
    QSignalSpy wrapChanged(settings.get(), &AppSettings::wrapLinesChanged);
    QSignalSpy appearanceChanged(settings.get(), &AppSettings::appearanceChanged);
    QSignalSpy applied(settings.get(), &AppSettings::applyAppearanceRequested);
    QSignalSpy projectChanged(settings.get(), &AppSettings::tarqProjectIDChanged);

    // Assigning the value already held emits no change, yet the value is still written, as the
    // stored true shows.
    settings->setWrapLines(true);
    EXPECT_EQ(wrapChanged.count(), 0);
    settings->finishWriting();
    EXPECT_EQ(stored("wrapLines").toString(), QStringLiteral("true"));
    settings->setWrapLines(false);
    EXPECT_EQ(wrapChanged.count(), 1);

    // An unchanged appearance emits no appearanceChanged, but applyAppearanceRequested still fires
    // once with the value.
    settings->setAppearance(AppAppearance::system);
    EXPECT_EQ(appearanceChanged.count(), 0);
    ASSERT_EQ(applied.count(), 1);
    EXPECT_EQ(applied.at(0).at(0).value<AppAppearance>(), AppAppearance::system);
    settings->finishWriting();
    EXPECT_EQ(stored("appearance").toString(), QStringLiteral("system"));

    // The repeated 7 emits once. Clearing emits again and removes the key from the file rather
    // than writing an empty value.
    settings->setTarqProjectID(7);
    settings->setTarqProjectID(7);
    EXPECT_EQ(projectChanged.count(), 1);
    settings->setTarqProjectID(std::nullopt);
    EXPECT_EQ(projectChanged.count(), 2);
    settings->finishWriting();
    EXPECT_FALSE(QSettings(iniPath(), QSettings::IniFormat).contains("tarqProjectID"));
}

TEST_F(AppSettingsTest, AssignedValuesSurviveARestart)
{
    {
        auto s = load();
        // The comma matters: QSettings would read a bare "a, b" as a list, so this path must still
        // come back as one string.
        s->setNotesDirectory(u"/home/anna/Appunti, 2025"_qs);
        s->setFontSize(17);
        s->setFontStyle(EditorFontStyle::system);
        s->setWrapLines(false);
        s->setDefaultFormat(NoteFormat::csv);
        s->setSortOrder(NoteSortOrder::manual);
        s->setAutoDetectFormat(false);
        s->setAppearance(AppAppearance::light);
        s->setShowsMenuBarExtra(false);
        s->setTarqMode(u"openSession"_qs);
        s->setTarqProjectID(12);
        s->setTarqAgentToolID(3);
        s->setTarqSubmitAfterPaste(false);
        s->setTarqBringToFront(false);
    }
    const auto s = load();
    EXPECT_EQ(s->notesDirectory(), u"/home/anna/Appunti, 2025"_qs);
    EXPECT_EQ(s->fontSize(), 17);
    EXPECT_EQ(s->fontStyle(), EditorFontStyle::system);
    EXPECT_FALSE(s->wrapLines());
    EXPECT_EQ(s->defaultFormat(), NoteFormat::csv);
    EXPECT_EQ(s->sortOrder(), NoteSortOrder::manual);
    EXPECT_FALSE(s->autoDetectFormat());
    EXPECT_EQ(s->appearance(), AppAppearance::light);
    EXPECT_FALSE(s->showsMenuBarExtra());
    EXPECT_EQ(s->tarqMode(), u"openSession"_qs);
    EXPECT_EQ(s->tarqProjectID(), 12);
    EXPECT_EQ(s->tarqAgentToolID(), 3);
    EXPECT_FALSE(s->tarqSubmitAfterPaste());
    EXPECT_FALSE(s->tarqBringToFront());
}

TEST_F(AppSettingsTest, DefaultFolderIsQuilloryInDocuments)
{
    const QString folder = AppSettings::defaultDirectory();
    EXPECT_TRUE(QDir::isAbsolutePath(folder));
    EXPECT_TRUE(folder.endsWith(u"/Quillory"));
}

TEST_F(AppSettingsTest, ShortcutChoices)
{
    const KeyShortcut ctrlK(Qt::Key_K, Modifiers::command(), u"K"_qs);
    const KeyShortcut ctrlDown(Qt::Key_Down, Modifiers::command());
    const KeyShortcut metaAltN(Qt::Key_N, Modifiers::control() | Modifiers::option());
    const KeyShortcut ctrlF(Qt::Key_F, Modifiers::command(), u"f"_qs);
    {
        auto s = load();
        QSignalSpy customChanged(s.get(), &AppSettings::customShortcutsChanged);
        // The default itself is no custom entry.
        s->setShortcut(ctrlK, ShortcutAction::search);
        EXPECT_TRUE(s->isDefault(ShortcutAction::search));
        EXPECT_EQ(customChanged.count(), 0);

        // Disabling summon leaves it with no shortcut and not default, and its default combination
        // no longer finds it.
        s->setShortcut(std::nullopt, ShortcutAction::summon);
        EXPECT_FALSE(s->shortcut(ShortcutAction::summon).has_value());
        EXPECT_FALSE(s->isDefault(ShortcutAction::summon));
        EXPECT_FALSE(s->action(metaAltN).has_value());

        // Two actions on one shortcut: the earlier action wins.
        s->setShortcut(ctrlDown, ShortcutAction::search);
        EXPECT_EQ(s->action(ctrlDown), ShortcutAction::nextNote);
        EXPECT_FALSE(s->action(ctrlK).has_value());
        s->setShortcut(ctrlF, ShortcutAction::search);
        EXPECT_EQ(s->action(KeyShortcut(Qt::Key_F, Modifiers::command())), ShortcutAction::search);
        EXPECT_EQ(customChanged.count(), 2);

        // Resetting removes previousNote's custom entry, which is why the file below holds search
        // alone.
        s->setShortcut(ctrlK, ShortcutAction::previousNote);
        s->resetShortcut(ShortcutAction::previousNote);
        EXPECT_TRUE(s->isDefault(ShortcutAction::previousNote));
    }
    // Custom shortcuts are stored as one JSON object keyed by action name, and disabled actions as
    // a string list.
    const QJsonObject shortcuts = QJsonDocument::fromJson(stored("shortcuts").toByteArray()).object();
    EXPECT_EQ(shortcuts, (QJsonObject{{u"search"_qs, ctrlF.toJson()}}));
    EXPECT_EQ(stored("disabledShortcuts").toStringList(), QStringList{u"summon"_qs});

    const auto s = load();
    EXPECT_EQ(s->shortcut(ShortcutAction::search), ctrlF);
    EXPECT_FALSE(s->shortcut(ShortcutAction::summon).has_value());
    // nextNote still has its default, since only search was given other keys.
    EXPECT_EQ(s->shortcut(ShortcutAction::nextNote), ctrlDown);
}

TEST_F(AppSettingsTest, StoredShortcutsAreTakenWholeOrNotAtAll)
{
    // One member named by no action is skipped; the stored caps-lock bit is kept.
    writeIni(R"ini(shortcuts="@ByteArray({\"search\":{\"keyCode\":70,\"modifiers\":1114112,\"key\":\"f\"},)ini"
             R"ini(\"nessuna\":{\"keyCode\":71,\"modifiers\":0,\"key\":\"g\"}})")ini"
             "\ndisabledShortcuts=search\n");
    auto s = load();
    // The entry named by no action is skipped without dropping search, and the raw modifier value
    // read back equals the number written in the file.
    ASSERT_EQ(s->customShortcuts().size(), 1);
    EXPECT_EQ(s->customShortcuts().value(ShortcutAction::search).modifiers().rawValue(), 0x110000u);
    // Both entries read back as they are: the disabled one wins.
    EXPECT_FALSE(s->shortcut(ShortcutAction::search).has_value());

    // A member without "key" drops every custom shortcut.
    writeIni(R"ini(shortcuts="@ByteArray({\"search\":{\"keyCode\":70,\"modifiers\":1048576,\"key\":\"f\"},)ini"
             R"ini(\"summon\":{\"keyCode\":71,\"modifiers\":0}})")ini"
             "\n");
    // One malformed member empties the whole custom map, even the well-formed search entry.
    EXPECT_TRUE(load()->customShortcuts().isEmpty());
}

namespace {

// What a crash would leave: the file's bytes on disk, read without QSettings' in-process cache.
// The write runs beside the window's thread, so the test waits for it through the event loop,
// with the settings still alive: no quit or teardown brings it.
bool fileComesToHold(const QString &path, const QByteArray &text)
{
    // Polls the raw file through the event loop for up to 10 seconds, returning false if the text
    // never appears.
    return QTest::qWaitFor([&] { return TestSupport::readFile(path).contains(text); }, 10000);
}

TEST_F(AppSettingsTest, EveryAssignmentReachesTheFileAtOnce)
{
    writeIni("");
    auto settings = load();
    settings->setNotesDirectory(home.path() + u"/Altrove"_qs);
    // No finishWriting is called, so the text must arrive on its own. The later check shows the
    // second write kept the first value.
    EXPECT_TRUE(fileComesToHold(iniPath(), "Altrove"));
    settings->setShortcut(std::nullopt, ShortcutAction::summon);
    EXPECT_TRUE(fileComesToHold(iniPath(), "summon"));
    EXPECT_TRUE(TestSupport::readFile(iniPath()).contains("Altrove"));
}

// Quick changes of one setting: the file only ever moves forward through them, and ends at the
// last, never an older value written over a newer one.
TEST_F(AppSettingsTest, QuickChangesLandInOrderAndTheLastStays)
{
    writeIni("");
    auto settings = load();
    // Twenty settings in a row, 9 through 28, give the background writes a chance to overtake one
    // another.
    for (int size = 9; size <= 28; ++size)
        settings->setFontSize(size);
    QList<int> seen;
    const bool landed = QTest::qWaitFor(
        [&] {
            const QByteArray bytes = TestSupport::readFile(iniPath());
            // "fontSize=" is nine characters long, so the two bytes after it hold a one- or
            // two-digit size, which trimming frees of a trailing newline. A value is recorded only
            // when it differs from the last one seen.
            const qsizetype at = bytes.indexOf("fontSize=");
            if (at >= 0) {
                const int size = bytes.mid(at + 9, 2).trimmed().toInt();
                if (seen.isEmpty() || seen.last() != size)
                    seen.append(size);
            }
            return !seen.isEmpty() && seen.last() == 28;
        },
        10000);
    ASSERT_TRUE(landed) << QDebug::toString(seen).toStdString();
    // A sorted list shows the file never went back to an older size while the writes landed.
    EXPECT_TRUE(std::is_sorted(seen.cbegin(), seen.cend())) << QDebug::toString(seen).toStdString();
    // After finishWriting, the file ends at exactly 28 with no later write pending.
    settings->finishWriting();
    EXPECT_TRUE(TestSupport::readFile(iniPath()).contains("fontSize=28\n"));
}

// The quit ends the process without tearing the settings down: it waits for what is on its way,
// and so does a teardown. Both are read back without the event loop running.
TEST_F(AppSettingsTest, FinishingAndTeardownWaitForTheChangesOnTheirWay)
{
    writeIni("");
    auto settings = load();
    settings->setFontSize(17);
    settings->setTarqProjectID(12);
    settings->setShortcut(std::nullopt, ShortcutAction::summon);
    // finishWriting must return only after all three pending values are on disk, since the file is
    // read at once without the event loop.
    settings->finishWriting();
    const QByteArray finished = TestSupport::readFile(iniPath());
    EXPECT_TRUE(finished.contains("fontSize=17"));
    EXPECT_TRUE(finished.contains("tarqProjectID=12"));
    EXPECT_TRUE(finished.contains("summon"));

    settings->setFontSize(19);
    settings->setTarqProjectID(std::nullopt);
    // Destroying the settings waits as well: the newer size and the removed project ID are on disk
    // when the reset returns.
    settings.reset();
    const QByteArray tornDown = TestSupport::readFile(iniPath());
    EXPECT_TRUE(tornDown.contains("fontSize=19"));
    EXPECT_FALSE(tornDown.contains("tarqProjectID"));
}

} // namespace
