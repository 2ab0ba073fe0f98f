/*
 * Maps each FolderColor to its raw string by position in rawValues, so the array must list the
 * strings in the enum's order.
 */
#include "FolderColor.h"

#include <array>

namespace {

constexpr std::array<QStringView, 8> rawValues = {
    u"red", u"orange", u"yellow", u"green", u"teal", u"blue", u"purple", u"gray",
};

} // namespace

std::optional<FolderColor> FolderColor::fromRawValue(QStringView raw)
{
    // The matching index becomes the enum value; no match gives nullopt.
    for (size_t i = 0; i < rawValues.size(); ++i) {
        if (rawValues[i] == raw)
            return FolderColor(Value(i));
    }
    return std::nullopt;
}

const QList<FolderColor> &FolderColor::allCases()
{
    static const QList<FolderColor> cases = {red, orange, yellow, green, teal, blue, purple, gray};
    return cases;
}

QString FolderColor::rawValue() const
{
    return rawValues[m_value].toString();
}
