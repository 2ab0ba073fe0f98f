#pragma once

// Small helpers shared by the test suites: temporary notes folders and file fixtures.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

class QSemaphore;
class QThreadPool;

namespace TestSupport {

// A temporary folder that also serves as HOME and XDG_DATA_HOME for the test's lifetime, so
// that moves to the Trash and settings never touch the real user's files.
class TemporaryHome final
{
public:
    TemporaryHome();
    ~TemporaryHome();
    QString path() const { return m_dir.path(); }
    // The notes folder inside the temporary home (created).
    QString notesPath() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldDataHome;
};

// Holds every thread of Qt's own pool (QThreadPool::globalInstance()) with a job of its own
// until it goes, as Qt's paints wait for that pool on a busy machine: the program's work must
// come through all the same. Taken once the pool is idle (others' jobs may wait for the main
// thread before they end). Its jobs outlive it when a test fails before it is ready.
class BusyQtPool final
{
public:
    BusyQtPool();
    ~BusyQtPool();
    Q_DISABLE_COPY_MOVE(BusyQtPool)
    bool isBusy() const { return m_busy; }
    // Still every one of the pool's threads, and none else's work.
    bool holdsEveryThread() const;

private:
    QThreadPool *m_pool;
    int m_threads;
    std::shared_ptr<QSemaphore> m_release;
    bool m_busy = false;
};

// Writes bytes to path (creating parent folders) and returns whether it succeeded.
bool writeFile(const QString &path, const QByteArray &bytes);
// Reads a whole file; an empty array when it cannot be read.
QByteArray readFile(const QString &path);
// A text of rows, each made of piece repeated to about length characters.
QString rowsOf(const QString &piece, int rows, int length);

} // namespace TestSupport

// Readable failure messages for Qt strings in GoogleTest assertions.
inline void PrintTo(const QString &string, std::ostream *out)
{
    *out << '"' << string.toStdString() << '"';
}
