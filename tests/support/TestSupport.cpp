/*
 * Backs the shared test helpers. A temporary folder stands in as the user's home and data folder
 * until it is destroyed. Files are written and read whole. Qt's global thread pool can be kept
 * full by jobs that block on a shared semaphore until their holder goes.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

namespace TestSupport {

TemporaryHome::TemporaryHome()
    : m_oldHome(qgetenv("HOME"))
    , m_oldDataHome(qgetenv("XDG_DATA_HOME"))
{
    qputenv("HOME", m_dir.path().toUtf8());
    qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/.local/share")).toUtf8());
    // The data folder and Notes are made at once, so settings and the notes folder have a place
    // before any test writes.
    QDir(m_dir.path()).mkpath(QStringLiteral(".local/share"));
    QDir(m_dir.path()).mkpath(QStringLiteral("Notes"));
}

TemporaryHome::~TemporaryHome()
{
    qputenv("HOME", m_oldHome);
    // An XDG_DATA_HOME that was empty or unset before is removed, not set back to an empty value.
    if (m_oldDataHome.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", m_oldDataHome);
}

QString TemporaryHome::notesPath() const
{
    return m_dir.path() + QStringLiteral("/Notes");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as a failure, as well as a failed open.
    return file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString rowsOf(const QString &piece, int rows, int length)
{
    QString row;
    // Whole pieces are added until the row reaches length, so a row can overshoot: piece "abc"
    // with length 7 gives "abcabcabc". Rows are joined with no trailing newline.
    while (row.size() < length)
        row += piece;
    QStringList lines;
    for (int i = 0; i < rows; ++i)
        lines << row;
    return lines.join(u'\n');
}

BusyQtPool::BusyQtPool()
    : m_pool(QThreadPool::globalInstance())
    , m_threads(m_pool->maxThreadCount())
    , m_release(std::make_shared<QSemaphore>())
{
    // If the pool never goes idle within 20 s, no job is started and m_busy stays false.
    if (!QTest::qWaitFor([this] { return m_pool->activeThreadCount() == 0; }, 20000))
        return;
    const auto busy = std::make_shared<QSemaphore>();
    for (int i = 0; i < m_threads; ++i)
        m_pool->start([busy, release = m_release] {
            busy->release();
            release->acquire();
        });
    // This returns only once every thread runs one of these jobs.
    busy->acquire(m_threads);
    m_busy = true;
}

BusyQtPool::~BusyQtPool()
{
    // One permit per job lets every blocked job finish.
    m_release->release(m_threads);
}

bool BusyQtPool::holdsEveryThread() const
{
    // The count check also fails when another job has taken a thread that one of these left.
    return m_busy && m_pool->activeThreadCount() == m_threads;
}

} // namespace TestSupport
