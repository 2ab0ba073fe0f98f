#include "NoteFileVersion.h"

#include <algorithm>
#include <cstring>

namespace {

// Odd constants with well-spread bits (from SplitMix64).
constexpr quint64 key0 = 0x9E3779B97F4A7C15ull;
constexpr quint64 key1 = 0xBF58476D1CE4E5B9ull;
constexpr quint64 key2 = 0x94D049BB133111EBull;
constexpr quint64 key3 = 0xD6E8FEB86659FD93ull;

// Both halves of the full product folded together: every input bit reaches every output bit.
quint64 mix(quint64 a, quint64 b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return quint64(product) ^ quint64(product >> 64);
}

quint64 load(const uchar *at)
{
    quint64 value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace

quint64 NoteFileVersion::digestOf(QByteArrayView bytes)
{
    Digester digester;
    digester.add(bytes);
    return digester.value();
}

// Every note read in the background is digested, so this runs over the whole folder: a
// multiply-mix hash in two independent lanes of 16 bytes takes a fraction of the time qHashBits
// (SipHash on the usual builds of Qt) does. One 64-bit digest is a one-in-2^64 chance of taking a
// change for none, with no adversary to aim for it.
NoteFileVersion::Digester::Digester()
    : m_lane0(key0)
    , m_lane1(key1)
{
}

void NoteFileVersion::Digester::step(const uchar *block)
{
    m_lane0 = mix(load(block) ^ key0, load(block + 8) ^ m_lane0);
    m_lane1 = mix(load(block + 16) ^ key1, load(block + 24) ^ m_lane1);
}

void NoteFileVersion::Digester::add(QByteArrayView bytes)
{
    const auto *at = reinterpret_cast<const uchar *>(bytes.data());
    qsizetype left = bytes.size();
    m_length += left;
    if (m_pendingSize > 0) {
        const qsizetype taken = std::min(left, blockSize - m_pendingSize);
        std::memcpy(m_pending + m_pendingSize, at, size_t(taken));
        m_pendingSize += taken;
        at += taken;
        left -= taken;
        if (m_pendingSize < blockSize)
            return;
        step(m_pending);
        m_pendingSize = 0;
    }
    for (; left >= blockSize; at += blockSize, left -= blockSize)
        step(at);
    if (left > 0)
        std::memcpy(m_pending, at, size_t(left));
    m_pendingSize = left;
}

quint64 NoteFileVersion::Digester::value() const
{
    // The last bytes padded with zeros, also when there are none; the length tells apart what
    // the padding hides.
    Digester last = *this;
    std::memset(last.m_pending + m_pendingSize, 0, size_t(blockSize - m_pendingSize));
    last.step(last.m_pending);
    return mix(last.m_lane0 ^ key2, last.m_lane1 ^ key3 ^ quint64(m_length));
}
