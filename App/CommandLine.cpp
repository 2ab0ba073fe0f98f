/*
 * Turns the program's arguments into a request: run, show help, show the version, or report a
 * usage error. answer() then prints that request and gives the exit code. parse walks the
 * arguments from index 1 and stops at the first error. Any argument that is not an option is an
 * error. It accepts -h/--help, -v/--version, --settings with its value inline or next, and Qt's
 * own options, skipped together with their values. When both help and version appear, help wins.
 */
#include "CommandLine.h"

#include <QCoreApplication>

#include <array>
#include <cstdio>

namespace {

// Translates in the "CommandLine" context, so every message of this file shares one translation
// context.
QString tr(const char *text)
{
    return QCoreApplication::translate("CommandLine", text);
}

// The options the application object and the X11 platform plugin take out of the command line
// themselves (a leading "--" counts as "-" for them), and whether the next argument is their
// value. Refusing them here would take away what Qt offers every program, among them the
// -session the session manager restarts an application with.
struct QtOption
{
    QStringView name;
    bool takesValue;
};
// Names without their dashes: parse strips one or two dashes before the lookup.
constexpr std::array qtOptions{
    QtOption{u"platform", true},   QtOption{u"platformpluginpath", true},
    QtOption{u"platformtheme", true}, QtOption{u"plugin", true},
    QtOption{u"qwindowgeometry", true}, QtOption{u"geometry", true},
    QtOption{u"qwindowtitle", true}, QtOption{u"title", true},
    QtOption{u"qwindowicon", true}, QtOption{u"icon", true},
    QtOption{u"session", true},    QtOption{u"style", true},
    QtOption{u"stylesheet", true}, QtOption{u"qmljsdebugger", true},
    QtOption{u"display", true},    QtOption{u"name", true},
    QtOption{u"visual", true},     QtOption{u"reverse", false},
    QtOption{u"widgetcount", false}, QtOption{u"testability", false},
    QtOption{u"nograb", false},    QtOption{u"dograb", false},
};

// A linear, exact, case-sensitive match; null for a name Qt does not take.
const QtOption *findQtOption(QStringView name)
{
    for (const QtOption &option : qtOptions) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

CommandLine usageError(const QString &error)
{
    CommandLine result;
    result.request = CommandLine::Request::usageError;
    result.error = error;
    return result;
}

} // namespace

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine result;
    bool help = false;
    bool version = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Refuses a lone "-", and anything not starting with '-', such as "notes.txt".
        if (argument.size() < 2 || !argument.startsWith(u'-')) {
            return usageError(tr("argomento non previsto «%1»: Quillory non apre file dalla riga di comando")
                                      .arg(argument));
        }
        // "--" ends the options. With no positional arguments, anything after it is an error; "--"
        // as the last argument is accepted.
        if (argument == u"--") {
            if (i + 1 < arguments.size())
                return usageError(tr("argomento non previsto «%1»").arg(arguments.at(i + 1)));
            break;
        }
        const bool isLong = argument.startsWith(u"--");
        // "--settings=/a.ini" gives body "settings=/a.ini", equals 8 and name "settings"; "-style"
        // gives body and name "style".
        const QStringView body = QStringView(argument).mid(isLong ? 2 : 1);
        const qsizetype equals = body.indexOf(u'=');
        const QStringView name = equals < 0 ? body : body.first(equals);
        const bool hasInlineValue = equals >= 0;
        // As written, without its value.
        const QString option = argument.left(argument.size() - body.size() + name.size());

        // Each form goes with its own dash count. "--h" and "-help" match neither and end up
        // unknown options.
        const bool isHelp = isLong ? name == u"help" : name == u"h";
        const bool isVersion = isLong ? name == u"version" : name == u"v";
        if (isHelp || isVersion) {
            // "--help=x" is refused.
            if (hasInlineValue)
                return usageError(tr("l'opzione «%1» non accetta un valore").arg(option));
            (isHelp ? help : version) = true;
        } else if (isLong && name == u"settings") {
            QString path;
            if (hasInlineValue)
                path = body.mid(equals + 1).toString();
            else if (i + 1 < arguments.size())
                path = arguments.at(++i);
            if (path.isEmpty())
                return usageError(tr("manca il percorso del file di impostazioni dopo «--settings»"));
            // A repeated --settings: the last one wins.
            result.settingsPath = path;
        } else if (const QtOption *qtOption = findQtOption(name)) {
            // Qt reads the value itself; here it must only not be taken for an argument of ours.
            if (qtOption->takesValue && !hasInlineValue)
                ++i;
            // Qt options are accepted with one dash or two. For "-style fusion" the ++i skips
            // "fusion". A value-taking option given last moves i past the end, and the loop simply
            // ends.
            if (name == u"platform" || name == u"display")
                result.choosesDisplay = true;
        } else {
            return usageError(tr("opzione sconosciuta «%1»").arg(option));
        }
    }
    // Help is checked before version, so "-v -h" shows the help.
    if (help)
        result.request = Request::showHelp;
    else if (version)
        result.request = Request::showVersion;
    return result;
}

CommandLine CommandLine::parse(int argc, char **argv)
{
    // Decodes each argument in the locale's 8-bit encoding, as the terminal gave it.
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return parse(arguments);
}

QString CommandLine::helpText(const QString &program)
{
    return tr("Uso: %1 [opzioni]\n"
              "\n"
              "Quillory: note in file di testo semplice, in una cartella a scelta.\n"
              "Se Quillory è già in esecuzione, ne mostra la finestra.\n"
              "\n"
              "Opzioni:\n"
              "  -h, --help               Mostra questo aiuto ed esce.\n"
              "  -v, --version            Mostra la versione ed esce.\n"
              "  --settings <percorso>    Usa questo file di impostazioni al posto di\n"
              "                           ~/.config/Quillory/Quillory.ini.\n"
              "\n"
              "Accetta anche le opzioni generali di Qt, come -display e -style.\n")
            .arg(program);
}

QString CommandLine::versionText()
{
    return QStringLiteral("Quillory " QUILLORY_VERSION "\n");
}

int CommandLine::answer(const QString &program) const
{
    switch (request) {
    case Request::run:
        break;
    case Request::showHelp:
        // Help and version go to standard output and succeed with 0.
        std::fputs(helpText(program).toLocal8Bit().constData(), stdout);
        return 0;
    case Request::showVersion:
        std::fputs(versionText().toLocal8Bit().constData(), stdout);
        return 0;
    case Request::usageError: {
        // Written as the program name, the error, and a pointer to --help, on two lines to
        // standard error. Usage errors exit with 2.
        const QString text = program + QStringLiteral(": ") + error + u'\n'
                + tr("Le opzioni sono descritte da «%1 --help».").arg(program) + u'\n';
        std::fputs(text.toLocal8Bit().constData(), stderr);
        return 2;
    }
    }
    Q_ASSERT(false);
    return 0;
}
