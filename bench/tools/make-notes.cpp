// Writes the benchmarks' large notes folder where it is asked, for measuring the real
// application by hand (bench/startup.sh).
// Usage: quillory_make_notes FOLDER [NOTES]
#include "NotesFolderGenerator.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        QTextStream(stderr) << "usage: quillory_make_notes FOLDER [NOTES]\n";
        return 2;
    }
    NotesFolderGenerator generator;
    if (args.size() == 3)
        generator.notes = args[2].toInt();
    const qint64 bytes = generator.write(args[1]);
    if (bytes < 0) {
        QTextStream(stderr) << "could not write the notes into " << args[1] << "\n";
        return 1;
    }
    QTextStream(stdout) << generator.notes << " notes, " << bytes << " bytes\n";
    return 0;
}
