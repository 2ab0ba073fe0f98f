/*
 * Starts the application: parses the command line, answers non-run requests without a display,
 * checks that an X display can be reached, then hands the settings path to QuilloryApp::run.
 */
#include "CommandLine.h"
#include "DisplayConnection.h"
#include "QuilloryApp.h"

#include <QFileInfo>
#include <cstdio>

int main(int argc, char **argv)
{
    // Before the display and the settings: --help and --version answer on any terminal.
    const CommandLine commandLine = CommandLine::parse(argc, argv);
    if (commandLine.request != CommandLine::Request::run)
        return commandLine.answer(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName());
    // A display chosen on the command line skips only the DISPLAY check; waitForDisplay still runs
    // in both cases, and each failure exits with 1.
    if (!commandLine.choosesDisplay && DisplayConnection::isMissing()) {
        std::fputs("Quillory: nessun display grafico (la variabile DISPLAY non è impostata).\n", stderr);
        return 1;
    }
    if (!DisplayConnection::waitForDisplay()) {
        std::fputs("Quillory: impossibile collegarsi al display X indicato da DISPLAY.\n", stderr);
        return 1;
    }
    return QuilloryApp::run(argc, argv, commandLine.settingsPath);
}
