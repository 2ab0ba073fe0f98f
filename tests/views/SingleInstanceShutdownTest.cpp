#include "SingleInstance.h"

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
    ASSERT_FALSE(ending->handOffToRunningInstance());
    // The next launch found the name free (the ending instance had stopped answering) and
    // made its own socket under it.
    ASSERT_TRUE(QFile::remove(socket));
    SingleInstance next(socket);
    ASSERT_FALSE(next.handOffToRunningInstance());
    QSignalSpy shown(&next, &SingleInstance::showRequested);

    ending.reset();
    SingleInstance later(socket);
    EXPECT_TRUE(later.handOffToRunningInstance());
    EXPECT_TRUE(shown.wait(5000));
}
