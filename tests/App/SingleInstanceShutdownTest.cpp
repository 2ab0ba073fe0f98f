#include "LaterLaunch.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// An instance ending (SIGTERM) while the next launch already took the socket's name must not
// remove the newcomer's socket: a later launch would find nobody and start a second instance.
TEST(SingleInstanceShutdown, AnEndingInstanceLeavesTheNextInstancesSocketAlone)
{
    QTemporaryDir runtime;
    const QString socket = runtime.filePath(u"quillory.socket"_qs);
    auto ending = std::make_unique<SingleInstance>(socket);
    ASSERT_EQ(ending->handOffToRunningInstance(), SingleInstance::HandOff::runAlone);
    // The next launch found the name free (the ending instance had stopped answering) and
    // made its own socket under it.
    ASSERT_TRUE(QFile::remove(socket));
    SingleInstance next(socket);
    ASSERT_EQ(next.handOffToRunningInstance(), SingleInstance::HandOff::runAlone);
    QSignalSpy shown(&next, &SingleInstance::showRequested);

    ending.reset();
    EXPECT_EQ(launchAgain(socket), SingleInstance::HandOff::handedOff);
    EXPECT_EQ(shown.count(), 1);
}
