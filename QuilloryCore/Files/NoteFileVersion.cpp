#include "NoteFileVersion.h"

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
    // Every note read in the background is digested, so this runs over the whole folder: a
    // multiply-mix hash in two independent lanes of 16 bytes takes a fraction of the time
    // qHashBits (SipHash on the usual builds of Qt) does. One 64-bit digest is a
    // one-in-2^64 chance of taking a change for none, with no adversary to aim for it.
    const auto *at = reinterpret_cast<const uchar *>(bytes.data());
    qsizetype left = bytes.size();
    quint64 lane0 = key0;
    quint64 lane1 = key1;
    const auto step = [&](const uchar *block) {
        lane0 = mix(load(block) ^ key0, load(block + 8) ^ lane0);
        lane1 = mix(load(block + 16) ^ key1, load(block + 24) ^ lane1);
    };
    for (; left >= 32; at += 32, left -= 32)
        step(at);
    // The last bytes padded with zeros; the length told apart what the padding hides.
    uchar last[32] = {};
    if (left > 0)
        std::memcpy(last, at, size_t(left));
    step(last);
    return mix(lane0 ^ key2, lane1 ^ key3 ^ quint64(bytes.size()));
}
