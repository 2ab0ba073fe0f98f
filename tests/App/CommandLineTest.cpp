/*
 * Checks CommandLine::parse against two tables of cases. Each case's arguments are placed after
 * the program name and parsed. The first table covers accepted command lines and compares the
 * request, the settings path and whether a display was chosen. The second covers usage errors and
 * compares their exact Italian messages. Every expectation carries the case's arguments joined by
 * spaces, so a failure names the command line that produced it.
 */
#include "App/CommandLine.h"

#include <gtest/gtest.h>

namespace {

CommandLine parse(std::initializer_list<const char *> arguments)
{
    // The program name comes first, as in argv, so the empty case {} parses to a plain run with no
    // error.
    QStringList list{QStringLiteral("quillory")};
    for (const char *argument : arguments)
        list.append(QString::fromUtf8(argument));
    return CommandLine::parse(list);
}

} // namespace

TEST(CommandLine, RequestsAndTheSettingsPath)
{
    using R = CommandLine::Request;
    // choosesDisplay defaults to false, so only the rows carrying Qt's display options have to
    // spell it out.
    const struct
    {
        std::initializer_list<const char *> arguments;
        R request;
        const char *settingsPath;
        bool choosesDisplay = false;
    } cases[] = {
        {{}, R::run, ""},
        {{"--settings", "/tmp/a.ini"}, R::run, "/tmp/a.ini"},
        {{"--settings=/tmp/b.ini"}, R::run, "/tmp/b.ini"},
        // The value is the next argument whatever it looks like.
        {{"--settings", "--help"}, R::run, "--help"},
        {{"-h"}, R::showHelp, ""},
        {{"--help"}, R::showHelp, ""},
        {{"--version", "--help"}, R::showHelp, ""},
        {{"-v"}, R::showVersion, ""},
        {{"--settings", "/tmp/a.ini", "--version"}, R::showVersion, "/tmp/a.ini"},
        {{"--"}, R::run, ""},
        // Qt's own options reach the application object with their values, in either spelling.
        {{"-platform", "offscreen", "--settings", "/tmp/a.ini"}, R::run, "/tmp/a.ini", true},
        {{"--display", ":3", "-style=Fusion", "-reverse"}, R::run, "", true},
        {{"-session", "1234_5678"}, R::run, ""},
        {{"-name", "--help"}, R::run, ""},
    };
    for (const auto &c : cases) {
        const CommandLine result = parse(c.arguments);
        // For example {"--settings", "/tmp/a.ini", "--version"} is shown as "--settings /tmp/a.ini
        // --version" beside any failed check.
        const QString shown = QStringList(c.arguments.begin(), c.arguments.end()).join(u' ');
        EXPECT_EQ(result.request, c.request) << shown.toStdString();
        EXPECT_EQ(result.settingsPath, QString::fromUtf8(c.settingsPath)) << shown.toStdString();
        EXPECT_EQ(result.choosesDisplay, c.choosesDisplay) << shown.toStdString();
        // An accepted command line must also leave error empty, even when the request is help or
        // version.
        EXPECT_TRUE(result.error.isEmpty()) << shown.toStdString();
    }
}

TEST(CommandLine, UsageErrorsNameTheArgumentInItalian)
{
    const struct
    {
        std::initializer_list<const char *> arguments;
        const char *error;
    } cases[] = {
        {{"--verbose"}, "opzione sconosciuta «--verbose»"},
        // A usage error wins over a request for help given before it.
        {{"--help", "-x"}, "opzione sconosciuta «-x»"},
        // Short options do not combine, and ours have no single-dash long spelling.
        {{"-hv"}, "opzione sconosciuta «-hv»"},
        {{"-settings", "/tmp/a.ini"}, "opzione sconosciuta «-settings»"},
        {{"--settings"}, "manca il percorso del file di impostazioni dopo «--settings»"},
        {{"--settings="}, "manca il percorso del file di impostazioni dopo «--settings»"},
        {{"--version=2"}, "l'opzione «--version» non accetta un valore"},
        {{"nota.md"}, "argomento non previsto «nota.md»: Quillory non apre file dalla riga di comando"},
        {{"--", "-x"}, "argomento non previsto «-x»"},
    };
    // Every row here must yield usageError, whatever other options come before the faulty
    // argument.
    for (const auto &c : cases) {
        const CommandLine result = parse(c.arguments);
        const QString shown = QStringList(c.arguments.begin(), c.arguments.end()).join(u' ');
        EXPECT_EQ(result.request, CommandLine::Request::usageError) << shown.toStdString();
        EXPECT_EQ(result.error, QString::fromUtf8(c.error)) << shown.toStdString();
    }
}
