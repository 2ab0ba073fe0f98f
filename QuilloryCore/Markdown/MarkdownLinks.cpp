#include "MarkdownLinks.h"

#include <QHash>
#include <QStringDecoder>

#include <vector>

namespace {

// The text with every "[text](target)" written as its text alone. Each bracket looks for the
// next "]" and ")" through tables made in one backward pass, so a text of many "[" stays linear.
QString withoutLinkTargets(QStringView text)
{
    if (!text.contains(u'['))
        return text.toString();
    const qsizetype size = text.size();
    std::vector<qsizetype> nextBracket(size + 1, size);
    std::vector<qsizetype> nextParenthesis(size + 1, size);
    for (qsizetype i = size - 1; i >= 0; --i) {
        nextBracket[i] = text[i] == u']' ? i : nextBracket[i + 1];
        nextParenthesis[i] = text[i] == u')' ? i : nextParenthesis[i + 1];
    }
    QString result;
    result.reserve(size);
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] == u'[') {
            const qsizetype close = nextBracket[i + 1];
            if (close + 1 < size && text[close + 1] == u'(') {
                const qsizetype end = nextParenthesis[close + 2];
                if (end < size) {
                    result.append(text.sliced(i + 1, close - i - 1));
                    i = end;
                    continue;
                }
            }
        }
        result.append(text[i]);
    }
    return result;
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    return u <= u'9' ? u - u'0' : (u | 0x20) - u'a' + 10;
}

// "%XX" sequences decoded as UTF-8; nothing when a "%" is not followed by two hex digits or
// the bytes are not valid UTF-8. QUrl's own decoding never fails, and the callers need to know.
std::optional<QString> percentDecoded(QStringView text)
{
    if (!text.contains(u'%'))
        return text.toString();
    QString result;
    result.reserve(text.size());
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] != u'%') {
            result.append(text[i]);
            ++i;
            continue;
        }
        // A run of escapes is one byte sequence: a character's bytes cannot be split by text.
        bytes.clear();
        while (i < text.size() && text[i] == u'%') {
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
                return std::nullopt;
            bytes.append(char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 3;
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(bytes);
        if (decoder.hasError())
            return std::nullopt;
        result.append(decoded);
    }
    return result;
}

QString percentDecodedOrAsWritten(QStringView text)
{
    return percentDecoded(text).value_or(text.toString());
}

bool isAlphanumeric(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

} // namespace

namespace MarkdownLinks {

QString slug(QStringView text)
{
    const QString lower = withoutLinkTargets(text).toLower();
    QString result;
    result.reserve(lower.size());
    for (qsizetype i = 0; i < lower.size(); ++i) {
        char32_t scalar = lower[i].unicode();
        if (QChar::isHighSurrogate(scalar) && i + 1 < lower.size() && lower[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(lower[i], lower[i + 1]);
            ++i;
        }
        // A lone surrogate is no scalar and is dropped with the other symbols.
        if (scalar == U' ')
            result.append(u'-');
        else if (scalar == U'_' || scalar == U'-' || (!QChar::isSurrogate(scalar) && isAlphanumeric(scalar)))
            result.append(QChar::fromUcs4(scalar));
    }
    return result;
}

QStringList uniqueSlugs(const QStringList &texts)
{
    QHash<QString, int> counts;
    QStringList slugs;
    slugs.reserve(texts.size());
    for (const QString &text : texts) {
        QString base = slug(text);
        int &count = counts[base];
        slugs.append(count == 0 ? base : base + u'-' + QString::number(count));
        ++count;
    }
    return slugs;
}

Target target(const QUrl &url)
{
    const QString absolute = url.toString(QUrl::FullyEncoded);
    if (absolute.startsWith(u'#'))
        return Anchor{slug(percentDecodedOrAsWritten(QStringView(absolute).sliced(1)))};
    const QString scheme = url.scheme();
    if (!scheme.isEmpty() && scheme.compare(u"file", Qt::CaseInsensitive) != 0)
        return External{url};
    // A file URL's path is already decoded and its fragment already apart: a "#" or "%" left
    // in it belongs to the file's name, so it is neither split nor decoded a second time.
    if (!scheme.isEmpty())
        return File{url.path(QUrl::FullyDecoded), std::nullopt};
    const qsizetype hash = absolute.indexOf(u'#');
    if (hash < 0)
        return File{percentDecodedOrAsWritten(absolute), std::nullopt};
    const QStringView written(absolute);
    return File{percentDecodedOrAsWritten(written.first(hash)),
                slug(percentDecodedOrAsWritten(written.sliced(hash + 1)))};
}

} // namespace MarkdownLinks
