// Until the main window exists, Quillory starts as a command-line view of the notes folder.
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << "Quillory: la finestra principale non è ancora disponibile.\n";
    return 0;
}
