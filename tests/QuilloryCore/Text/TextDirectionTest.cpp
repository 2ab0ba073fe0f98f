#include "QuilloryCore/Text/TextDirection.h"

#include <QString>
#include <gtest/gtest.h>

// A row is drawn in part, and its find markers looked for between the characters at its edges,
// only when nothing in it may be shown out of the text's order.
TEST(TextDirectionTest, OnlyTextWithNothingWrittenRightToLeftIsAllLeftToRight)
{
    const struct {
        const char *name;
        QString text;
        bool leftToRight;
    } cases[] = {
        {"ASCII and digits", QStringLiteral("{\"id\":7, \"valore\":1.5}"), true},
        {"accents and combining marks", QStringLiteral("caff\u00e8 e\u0301\u0301"), true},
        {"emoji and a flag", QString::fromUtf8("ok 😀 🇮🇹"), true},
        {"Hebrew", QStringLiteral("ok \u05e9\u05dc\u05d5\u05dd"), false},
        {"Arabic", QStringLiteral("\u0645\u0631\u062d\u0628\u0627"), false},
        {"right-to-left beyond the basic plane (Adlam)", QString::fromUtf8("ok \U0001E900"), false},
        {"a right-to-left override", QStringLiteral("ok \u202e abc"), false},
        {"a left-to-right embedding", QStringLiteral("ok \u202a abc"), false},
        {"a lone high surrogate", QStringLiteral("ok ") + QChar(0xd83d), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextDirection::isAllLeftToRight(c.text), c.leftToRight);
    }
}
