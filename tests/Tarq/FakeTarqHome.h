#pragma once

// A temporary HOME with the fake Tarq installed as ~/.local/bin/tarq and tarq-mcp: set its
// behaviour with configure() and read what the programs received with received().

#include "Tarq/TarqClient.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/types.h>

class FakeTarqHome final
{
public:
    FakeTarqHome()
    {
        QDir().mkpath(binPath());
        for (const char *name : {"tarq", "tarq-mcp"})
            QFile::copy(QStringLiteral(QUILLORY_FAKE_TARQ), binPath() + u'/' + QLatin1StringView(name));
    }

    QString path() const { return m_home.path(); }
    QString binPath() const { return m_home.path() + QStringLiteral("/.local/bin"); }

    void configure(const QJsonObject &config) const
    {
        TestSupport::writeFile(binPath() + QStringLiteral("/fake-tarq.json"), QJsonDocument(config).toJson());
    }

    // What the programs received, one object per command run or MCP message, in order.
    QList<QJsonObject> received() const
    {
        QList<QJsonObject> entries;
        const QByteArray log = TestSupport::readFile(binPath() + QStringLiteral("/fake-tarq.log"));
        for (const QByteArray &line : log.split('\n')) {
            if (!line.isEmpty())
                entries.append(QJsonDocument::fromJson(line).object());
        }
        return entries;
    }
    QList<QJsonObject> received(const char *kind) const
    {
        QList<QJsonObject> entries;
        for (const QJsonObject &entry : received()) {
            if (entry.contains(QLatin1StringView(kind)))
                entries.append(entry.value(QLatin1StringView(kind)).toObject());
        }
        return entries;
    }
    // The fake's processes of this home still running, found by their executable rather than
    // by what they logged: a fake killed before it could log its start is found too.
    QList<pid_t> runningPrograms() const
    {
        QList<pid_t> running;
        const QDir bin(binPath());
        const QStringList programs{bin.absoluteFilePath(QStringLiteral("tarq")),
                                   bin.absoluteFilePath(QStringLiteral("tarq-mcp"))};
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool isPid = false;
            const pid_t pid = pid_t(entry.toLongLong(&isPid));
            if (isPid && programs.contains(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(entry))))
                running.append(pid);
        }
        return running;
    }
    QStringList commandLines() const
    {
        QStringList lines;
        for (const QJsonObject &entry : received()) {
            if (!entry.contains(QLatin1StringView("argv")))
                continue;
            QStringList argv;
            for (const QJsonValue &argument : entry.value(QLatin1StringView("argv")).toArray())
                argv.append(argument.toString());
            lines.append(argv.join(u' '));
        }
        return lines;
    }

    // A client for this home, with the application's limits.
    TarqClient client() const { return TarqClient::locate(path(), QString()); }
    // One whose watchdog ends a hanging fake quickly; only for the cases that hang, since a
    // busy machine may take longer than this to answer.
    static constexpr std::chrono::milliseconds shortWatchdog{1000};
    static constexpr std::chrono::milliseconds shortGrace{300};
    TarqClient impatientClient() const
    {
        TarqClient located = client();
        located.limits.watchdog = shortWatchdog;
        located.limits.killGrace = shortGrace;
        return located;
    }

private:
    TestSupport::TemporaryHome m_home;
};
