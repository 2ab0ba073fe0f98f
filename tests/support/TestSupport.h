#pragma once

// Small helpers shared by the test suites: temporary notes folders and file fixtures.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <ostream>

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

// Writes bytes to path (creating parent folders) and returns whether it succeeded.
bool writeFile(const QString &path, const QByteArray &bytes);
// Reads a whole file; an empty array when it cannot be read.
QByteArray readFile(const QString &path);

} // namespace TestSupport

// Readable failure messages for Qt strings in GoogleTest assertions.
inline void PrintTo(const QString &string, std::ostream *out)
{
    *out << '"' << string.toStdString() << '"';
}
