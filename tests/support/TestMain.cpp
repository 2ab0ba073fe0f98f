// One main for every test binary: a QApplication (offscreen under ctest) so that model and
// widget tests can use documents, fonts and widgets, set up as the application sets itself up,
// with an Italian default locale so that dates, numbers and collation read as they do for the
// user.
#include "Model/ApplicationSetup.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ApplicationSetup::mapLargeBlocks();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ApplicationSetup::run(QLocale(QLocale::Italian, QLocale::Italy));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
