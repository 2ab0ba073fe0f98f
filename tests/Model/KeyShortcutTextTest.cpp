/*
 * Checks the text shown for keyboard shortcuts against the key names from Qt's own Italian
 * translation. A single QTranslator is loaded and installed once for the whole suite and removed
 * and deleted after it, so every test sees the same Italian names. It also checks each
 * ShortcutAction's default shortcut and label, in the order allCases gives them, and that raw
 * values round-trip.
 */
#include "Model/KeyShortcutText.h"
#include "Model/ShortcutAction.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

using Modifiers = KeyShortcut::Modifiers;

// Qt's own Italian strings, as the application loads them, for the key names.
class KeyShortcutTextTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        translator = new QTranslator;
        // This fails the suite if the Italian qtbase catalogue is not found in Qt's translations
        // directory. Without it, key names such as Giù would come out in English.
        ASSERT_TRUE(translator->load(QLocale(QLocale::Italian, QLocale::Italy), u"qtbase"_qs, u"_"_qs,
                                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QCoreApplication::installTranslator(translator);
    }
    static void TearDownTestSuite()
    {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    // This is static inline so the static set-up and tear-down functions share one translator
    // across all tests.
    static inline QTranslator *translator = nullptr;
};

} // namespace

TEST_F(KeyShortcutTextTest, ShortcutsReadAsQtWritesThemInItalian)
{
    const struct
    {
        KeyShortcut shortcut;
        const char *display;
    } cases[] = {
        {KeyShortcut(Qt::Key_Down, Modifiers::command(), u"↓"_qs), "Ctrl+Giù"},
        {KeyShortcut(Qt::Key_P, Modifiers::command() | Modifiers::shift(), u"p"_qs), "Ctrl+Shift+P"},
        {KeyShortcut(Qt::Key_N, Modifiers::control() | Modifiers::option(), u"n"_qs), "Meta+Alt+N"},
        {KeyShortcut(Qt::Key_Space, Modifiers::command(), u" "_qs), "Ctrl+Spazio"},
        {KeyShortcut(Qt::Key_F1, Modifiers()), "F1"},
        {KeyShortcut(Qt::Key_Delete, Modifiers::option()), "Alt+Canc"},
        // Stored bits without a key of their own are not shown.
        {KeyShortcut::unmasked(Qt::Key_K, Modifiers(0x110000), u"k"_qs), "Ctrl+K"},
        // No key to name: the modifiers alone, or the typed text.
        {KeyShortcut(Qt::Key(0), Modifiers::command()), "Ctrl"},
        {KeyShortcut(Qt::Key(0), Modifiers()), ""},
        {KeyShortcut(Qt::Key_unknown, Modifiers::command(), u"x"_qs), "Ctrl+X"},
        {KeyShortcut(Qt::Key(0x01FF0000), Modifiers::command(), QString()), "Ctrl"},
    };
    // In the cases above, command() is shown as Ctrl, control() as Meta and option() as Alt, in
    // Qt's order Meta+Ctrl+Alt+Shift.
    for (const auto &c : cases)
        EXPECT_EQ(KeyShortcutText::displayString(c.shortcut), QString::fromUtf8(c.display)) << c.display;
    // displayKey gives only the key's name, with no modifiers.
    EXPECT_EQ(KeyShortcutText::displayKey(KeyShortcut(Qt::Key_Up, Modifiers::command())), QStringLiteral("Su"));
}

TEST_F(KeyShortcutTextTest, DefaultShortcutsOfTheFiveActions)
{
    QStringList shown;
    QStringList labels;
    for (ShortcutAction action : ShortcutAction::allCases()) {
        shown.append(KeyShortcutText::displayString(action.defaultShortcut()));
        labels.append(action.displayName());
        // Every action's raw value must map back to the same action.
        EXPECT_EQ(ShortcutAction::fromRawValue(action.rawValue()), action);
    }
    EXPECT_EQ(shown, (QStringList{u"Ctrl+Giù"_qs, u"Ctrl+Su"_qs, u"Ctrl+K"_qs, u"Ctrl+Shift+P"_qs, u"Meta+Alt+N"_qs}));
    EXPECT_EQ(labels, (QStringList{u"Nota successiva"_qs, u"Nota precedente"_qs, u"Cerca note"_qs,
                                   u"Mostra / nascondi anteprima"_qs, u"Mostra Quillory da qualsiasi app"_qs}));
    // An unknown raw value gives an empty optional rather than a default action.
    EXPECT_FALSE(ShortcutAction::fromRawValue(u"Summon").has_value());
}
