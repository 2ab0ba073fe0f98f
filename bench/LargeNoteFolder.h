#pragma once

// A notes folder in a temporary home with one large note, named and filled by the benchmark, and
// a short one to show before it; for benchmarks of the editor through the notes model.

#include <QDir>
#include <QFile>
#include <QString>

// The folder's path.
inline QString writeLargeNoteFolder(const QString &home, const QString &fileName, const QByteArray &content)
{
    const QString notes = home + QStringLiteral("/notes");
    QDir().mkpath(notes);
    QFile big(notes + QLatin1Char('/') + fileName);
    big.open(QIODevice::WriteOnly);
    big.write(content);
    QFile small(notes + QStringLiteral("/Piccola.txt"));
    small.open(QIODevice::WriteOnly);
    small.write("Una nota breve.\n");
    return notes;
}
