#pragma once

// Whether a text is laid out left to right throughout: none of its characters is written right
// to left and none is a control of the direction. A row of such a text shows its characters in
// their order, so a stretch of them is drawn, and a character found, between the positions of
// the stretch's ends.

#include <QChar>
#include <QStringView>

struct TextDirection
{
    static bool isAllLeftToRight(QStringView text) noexcept
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t c = text[i].unicode();
            // Every character below Hebrew is written left to right or takes its neighbours' way.
            if (c < 0x0590)
                continue;
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
            switch (QChar::direction(c)) {
            case QChar::DirL:
            case QChar::DirEN:
            case QChar::DirES:
            case QChar::DirET:
            case QChar::DirCS:
            case QChar::DirWS:
            case QChar::DirON:
            case QChar::DirNSM:
            case QChar::DirBN:
                break;
            default:
                return false;
            }
        }
        return true;
    }
};
