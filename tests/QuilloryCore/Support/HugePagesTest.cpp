#include "QuilloryCore/Support/HugePages.h"

#include <QByteArray>
#include <QFile>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

// The mapping of this process that holds address, as /proc/self/maps lists it: [start, end).
std::pair<std::uintptr_t, std::uintptr_t> mappingHolding(const void *address)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {0, 0};
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    // Read whole: the file reports no size, so it is at its end before the first read.
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QByteArray range = line.split(' ').value(0);
        const QList<QByteArray> bounds = range.split('-');
        const std::uintptr_t start = bounds.value(0).toULongLong(nullptr, 16);
        const std::uintptr_t end = bounds.value(1).toULongLong(nullptr, 16);
        if (start <= at && at < end)
            return {start, end};
    }
    return {0, 0};
}

} // namespace

// A large buffer advised stays in one mapping, whatever its alignment, so that it can grow by
// remapping: one cut in pieces is copied whole into fresh memory when it grows by a byte.
TEST(HugePagesTest, AdvisedBufferStaysOneMapping)
{
    for (const qsizetype size : {qsizetype(HugePages::adviseFrom), qsizetype(12 * 1024 * 1024 + 4001)}) {
        QByteArray buffer(size, Qt::Uninitialized);
        HugePages::advise(buffer.data(), buffer.size());
        const auto [start, end] = mappingHolding(buffer.constData());
        ASSERT_NE(end, 0u) << size;
        EXPECT_LE(start, reinterpret_cast<std::uintptr_t>(buffer.constData())) << size;
        EXPECT_GE(end, reinterpret_cast<std::uintptr_t>(buffer.constData() + buffer.size())) << size;
    }
}
