// Any bytes either parse or give a located error; whatever parses is written back by both
// writers into text that parses to the same value, and its fully open tree has one row per value.
#include "QuilloryCore/JSON/JSONFormatter.h"
#include "QuilloryCore/JSON/JSONParser.h"
#include "QuilloryCore/JSON/JSONTree.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

qsizetype valueCount(const JSONValue &value)
{
    qsizetype count = 1;
    for (const JSONValue &element : value.elements())
        count += valueCount(element);
    for (const JSONMember &member : value.members())
        count += valueCount(member.value);
    return count;
}

void checkParsed(const Expected<JSONValue, JSONParseError> &result)
{
    if (!result) {
        check(result.error().line >= 1 && result.error().column >= 1 && !result.error().message.isEmpty());
        return;
    }
    const JSONValue &value = *result;
    const auto fromMinified = JSONParser::parse(JSONFormatter::minified(value));
    check(fromMinified.hasValue() && *fromMinified == value);
    const auto fromPretty = JSONParser::parse(JSONFormatter::prettyPrinted(value, 2));
    check(fromPretty.hasValue() && *fromPretty == value);
    const auto rows = JSONTree::rows(value, [](const QString &, int) { return true; });
    check(rows.size() == valueCount(value));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkParsed(JSONParser::parseUtf8(bytes));
    checkParsed(JSONParser::parse(QString::fromUtf8(bytes)));
    return 0;
}
