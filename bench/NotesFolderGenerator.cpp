/*
 * Writes a notes folder from the fields of NotesFolderGenerator, the same bytes for the same
 * fields. write seeds one Mersenne Twister, and every Writer shares it by reference, so the order
 * of the draws fixes each note's size, format, words, line ends and date. Sub-folders are made
 * first; then each note is built by makeText, written into its folder in turn, and given its
 * modification time after closing.
 */
#include "NotesFolderGenerator.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <array>
#include <cmath>
#include <random>

namespace {

// All ASCII, so notes without nonASCII hold only these.
constexpr std::array words{
    "la", "nota", "riga", "di", "testo", "con", "una", "lista", "della", "spesa", "per", "il",
    "progetto", "riunione", "domani", "alle", "dieci", "appunti", "idea", "codice", "pagina",
    "libro", "viaggio", "treno", "casa", "lavoro", "cliente", "fattura", "telefono", "numero",
    "settimana", "mese", "anno", "prossimo", "ultimo", "primo", "secondo", "bozza", "versione",
};
// Drawn only for notes whose Writer has nonASCII set.
constexpr std::array accented{
    "perché", "città", "più", "però", "così", "caffè", "virtù", "già", "€", "°C", "naïve",
    "🙂", "📎", "日本語", "Ελληνικά", "—", "«citazione»",
};

struct Writer
{
    std::mt19937 &random;
    bool nonASCII;

    // Uniform in 0 to n - 1, drawn from the generator that write shares.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    QByteArray word()
    {
        // In a nonASCII note, about one word in nine comes from the accented list.
        if (nonASCII && pick(9) == 0)
            return accented[pick(int(accented.size()))];
        return words[pick(int(words.size()))];
    }

    QByteArray line(int length)
    {
        QByteArray out;
        // The line ends at the first size reaching length, so it can run past length by one word
        // and its space.
        while (out.size() < length) {
            if (!out.isEmpty())
                out += ' ';
            out += word();
        }
        return out;
    }
};

QByteArray makeText(Writer &writer, int index, int bytes, const char *format)
{
    QByteArray text;
    const bool json = qstrcmp(format, "json") == 0;
    // Every 97th index: 0, 97, 194 and so on, which makes 104 of 10,000 notes. The word goes in
    // only if the note is not JSON and its loop reaches a third line.
    const bool rare = index % 97 == 0;
    if (json) {
        text += "{\n  \"titolo\": \"Nota " + QByteArray::number(index) + "\",\n  \"righe\": [\n";
        bool first = true;
        // Stops once within 8 bytes of the target; the closing brackets add 7 bytes more.
        while (text.size() < bytes - 8) {
            if (!first)
                text += ",\n";
            first = false;
            text += "    \"" + writer.line(20 + writer.pick(60)) + "\"";
        }
        text += "\n  ]\n}\n";
        return text;
    }
    if (qstrcmp(format, "md") == 0)
        text += "# Nota " + QByteArray::number(index) + " " + writer.line(10 + writer.pick(30)) + "\n\n";
    else
        text += "Nota " + QByteArray::number(index) + " " + writer.line(10 + writer.pick(30)) + "\n\n";
    int lineNumber = 0;
    // The last line can take the text past bytes by up to one line.
    while (text.size() < bytes) {
        ++lineNumber;
        if (rare && lineNumber == 3)
            text += "una zanzara nella stanza\n";
        else if (writer.pick(12) == 0)
            text += "\n";
        else if (writer.pick(6) == 0)
            text += "- " + writer.line(10 + writer.pick(50)) + "\n";
        else
            text += "riga " + writer.line(20 + writer.pick(100)) + "\n";
    }
    return text;
}

bool setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    // The file is opened without truncating, since setFileTime needs an open file.
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace

qint64 NotesFolderGenerator::write(const QString &path) const
{
    // Every draw below comes in a fixed order, so a change to any draw shifts every later note.
    std::mt19937 random(seed);
    const QDateTime newest(QDate(2026, 12, 1), QTime(12, 0), QTimeZone::utc());
    qint64 total = 0;
    for (int folder = 0; folder < folders; ++folder) {
        // Folders are numbered from 01 with two digits; a folder that cannot be made ends write
        // with -1.
        if (!QDir().mkpath(path + QStringLiteral("/Cartella %1").arg(folder + 1, 2, 10, QChar(u'0'))))
            return -1;
    }
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int index = 0; index < notes; ++index) {
        // Most notes are short: the mean size is near 40 % of the largest.
        const int bytes = minBytes + int((maxBytes - minBytes) * std::pow(unit(random), 1.6));
        const int kind = std::uniform_int_distribution<int>(0, 9)(random);
        // Kinds 0 to 6 are Markdown (70 %), 7 and 8 plain text (20 %), and 9 JSON (10 %).
        const char *format = kind < 7 ? "md" : kind < 9 ? "txt" : "json";
        Writer writer{random, std::uniform_int_distribution<int>(0, 99)(random) < nonASCIIPercent};
        QByteArray text = makeText(writer, index, bytes, format);
        // Applied after the text is built, so CRLF notes grow past their drawn size, and total
        // counts the extra bytes.
        if (std::uniform_int_distribution<int>(0, 99)(random) < crlfPercent)
            text.replace("\n", "\r\n");
        // Notes go round-robin over the folders: with 50 folders, index 123 becomes "Cartella
        // 24/Nota 00123.md".
        const QString file = path + QStringLiteral("/Cartella %1/Nota %2.%3")
                                        .arg(index % folders + 1, 2, 10, QChar(u'0'))
                                        .arg(index, 5, 10, QChar(u'0'))
                                        .arg(QLatin1StringView(format));
        QFile out(file);
        // A short write counts as failure; files already written stay on disk.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size())
            return -1;
        // Closing flushes the written bytes first, so no later write can change the time set next.
        out.close();
        // Uniform over the two years before newest.
        const qint64 ageSeconds = qint64(unit(random) * 2 * 365 * 24 * 3600);
        if (!setModified(file, newest.addSecs(-ageSeconds)))
            return -1;
        total += text.size();
    }
    return total;
}
