#pragma once

// Reads the program's arguments before anything opens the display or reads the settings, so
// that --help, --version and a mistyped option answer on any terminal (over ssh, in a script,
// with no X server) in Italian, and end the process with the conventional status: 0, or 2 for
// a usage error. It knows the options Qt takes from the command line itself (-platform,
// -display, -style, -session, …) only well enough to let them through to the application
// object with their values; what they do is Qt's.

#include <QString>
#include <QStringList>

struct CommandLine final
{
    enum class Request { run, showHelp, showVersion, usageError };

    Request request = Request::run;
    // Given with --settings: the settings file to use instead of the user's.
    QString settingsPath;
    // For usageError: what is wrong, in Italian, without the program's name.
    QString error;
    // Qt's -platform or -display was given: the display is Qt's choice, not DISPLAY's.
    bool choosesDisplay = false;

    // arguments: the whole command line, the program first.
    static CommandLine parse(const QStringList &arguments);
    static CommandLine parse(int argc, char **argv);

    // program: the name the help shows the command by.
    static QString helpText(const QString &program);
    static QString versionText();

    // For a request other than run: writes its answer (help and version to standard output,
    // an error with a pointer to the help to standard error) and returns the exit status.
    int answer(const QString &program) const;
};
