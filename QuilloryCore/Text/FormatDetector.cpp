#include "FormatDetector.h"

#include "GraphemeClusters.h"
#include "QuilloryCore/CSV/CSVParser.h"
#include "QuilloryCore/JSON/JSONParser.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace {

// A longer text is judged on a head of this many code units (and its end): parsing the whole of
// 32 MiB as JSON took a tenth of a second, which a new note from the clipboard spent holding the
// window. Texts up to this length are judged whole.
constexpr qsizetype wholeTextLimit = 1'000'000;
// The tags are looked for in the first characters only.
constexpr qsizetype headCharacters = 200;
// Enough of a long text to judge its layout; the last, possibly cut, row is not judged.
constexpr qsizetype csvSampleCharacters = 20'000;
constexpr qsizetype csvSampleRows = 30;

bool isWhiteSpace(char32_t c)
{
    // Unicode White_Space is exactly the separators (Zs, Zl, Zp) plus U+0009–U+000D and U+0085.
    return u_isUWhiteSpace(UChar32(c));
}

// The text without the white space around it; none when that runs past wholeTextLimit at
// either end (a text of megabytes of blank space has no format worth the scan).
std::optional<QStringView> trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end) {
        if (begin > wholeTextLimit)
            return std::nullopt;
        const bool pair = text[begin].isHighSurrogate() && begin + 1 < end && text[begin + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text[begin], text[begin + 1]) : text[begin].unicode();
        if (!isWhiteSpace(c))
            break;
        begin += pair ? 2 : 1;
    }
    while (end > begin) {
        if (text.size() - end > wholeTextLimit)
            return std::nullopt;
        const bool pair = text[end - 1].isLowSurrogate() && end - 2 >= begin && text[end - 2].isHighSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text[end - 2], text[end - 1]) : text[end - 1].unicode();
        if (!isWhiteSpace(c))
            break;
        end -= pair ? 2 : 1;
    }
    return text.sliced(begin, end - begin);
}

// Whether content, which opens with "{" or "[", is a JSON text. A long one is judged on its head
// and its last character: the head must hold no fault and end inside the value, and the text
// must close the bracket it opens with. Where these pass and the whole would not (a fault past
// the head, records of JSON one after another whose first is longer than the head), the note is
// still JSON, which is what its text looks like.
bool isJSON(QStringView content)
{
    if (content.size() <= wholeTextLimit)
        return JSONParser::parse(content).hasValue();
    const char16_t closing = content.front() == u'{' ? u'}' : u']';
    if (content.back() != closing)
        return false;
    qsizetype headLength = wholeTextLimit;
    if (content[headLength - 1].isHighSurrogate())
        --headLength;
    return JSONParser::opensValue(content.first(headLength));
}

// Whether text begins with the characters of prefix as whole characters: "<html" followed by a
// combining mark does not begin with "<html".
bool beginsWith(QStringView text, QStringView prefix)
{
    return text.startsWith(prefix) && GraphemeClusters::isBoundary(text, prefix.size());
}

} // namespace

std::optional<NoteFormat> FormatDetector::detect(QStringView text)
{
    const std::optional<QStringView> trimmedText = trimmed(text);
    if (!trimmedText || trimmedText->isEmpty())
        return std::nullopt;
    const QStringView content = *trimmedText;

    const QString head = content.first(GraphemeClusters::prefixLength(content, headCharacters)).toString().toLower();
    if (beginsWith(head, u"<?php"))
        return NoteFormat::php;
    if (beginsWith(head, u"<!doctype html") || beginsWith(head, u"<html"))
        return NoteFormat::html;
    if ((beginsWith(content, u"{") || beginsWith(content, u"[")) && isJSON(content))
        return NoteFormat::json;
    if (looksLikeCSV(content))
        return NoteFormat::csv;
    return std::nullopt;
}

bool FormatDetector::looksLikeCSV(QStringView text)
{
    const qsizetype sampleLength = GraphemeClusters::prefixLength(text, csvSampleCharacters);
    const bool isCut = sampleLength < text.size();
    QList<QStringList> rows = CSVParser::parse(text.first(sampleLength)).rows;
    if (rows.size() > csvSampleRows)
        rows.resize(csvSampleRows);
    if (isCut && rows.size() >= 2)
        rows.removeLast();
    if (rows.size() < 2)
        return false;
    const qsizetype fields = rows.front().size();
    if (fields < 2 || (rows.size() == 2 && fields == 2))
        return false;
    return std::all_of(rows.cbegin(), rows.cend(), [fields](const QStringList &row) { return row.size() == fields; });
}
