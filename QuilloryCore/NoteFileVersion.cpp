#include "NoteFileVersion.h"

#include <QHashFunctions>

quint64 NoteFileVersion::digestOf(QByteArrayView bytes)
{
    // Two independent 64-bit hashes of the length-tagged bytes would be stronger still; one is
    // already a one-in-2^64 chance of taking a change for none, with no adversary to aim for it.
    constexpr size_t seed = 0x9E3779B97F4A7C15ull;
    return quint64(qHashBits(bytes.data(), size_t(bytes.size()), seed)) ^ quint64(bytes.size());
}
