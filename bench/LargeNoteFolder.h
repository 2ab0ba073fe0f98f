#pragma once

// A notes folder in a temporary home with one large note, named and filled by the benchmark, and
// a short one to show before it; for benchmarks of the editor through the notes model.

#include <QDir>
#include <QFile>
#include <QString>

// One line of minified JSON of size bytes: the same record again and again, spaces to the size.
inline QByteArray repeatedRecordsJSON(qsizetype size)
{
    const QByteArray entry = "{\"id\":7,\"nome\":\"voce\",\"attiva\":true},";
    QByteArray text = "[";
    text.reserve(size);
    while (text.size() + entry.size() + 3 <= size)
        text += entry;
    text += QByteArray(size - text.size() - 3, ' ');
    text += "{}]";
    return text;
}

// One line of minified JSON of about size bytes, each record numbered ("voce numero 12"), as a
// data export holds: a query typed into the find bar matches fewer records with each key.
inline QByteArray numberedRecordsJSON(qsizetype size)
{
    QByteArray text = "[";
    text.reserve(size + 100);
    for (int i = 0; text.size() < size; ++i) {
        if (i > 0)
            text += ',';
        text += "{\"id\":" + QByteArray::number(i) + ",\"nome\":\"voce numero " + QByteArray::number(i)
                + "\",\"attiva\":true,\"valore\":" + QByteArray::number(i / 4.0, 'f', 2) + '}';
    }
    text += ']';
    return text;
}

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
