// Any stored shortcut value: a shortcut read from JSON writes back to JSON that reads as the
// same shortcut.
#include "QuilloryCore/Keys/KeyShortcut.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonObject object = document.object();
    // The whole object, plus the top-level array when the document holds one; a document that is
    // not an object gives an empty object, and no array gives an undefined value, either of which
    // fromJson may refuse.
    const QJsonValue values[] = {QJsonValue(object), document.isArray() ? QJsonValue(document.array()) : QJsonValue()};
    for (const QJsonValue &value : values) {
        const std::optional<KeyShortcut> shortcut = KeyShortcut::fromJson(value);
        if (!shortcut)
            continue;
        // Round trip: the shortcut written back to JSON must read again as an equal shortcut, or
        // the run aborts.
        const std::optional<KeyShortcut> again = KeyShortcut::fromJson(shortcut->toJson());
        if (!again || !(*again == *shortcut))
            std::abort();
    }
    // Each member's value is also read alone, only to reach fromJson with nested values; results
    // go unchecked.
    for (auto member = object.begin(); member != object.end(); ++member)
        (void)KeyShortcut::fromJson(member.value());
    return 0;
}
