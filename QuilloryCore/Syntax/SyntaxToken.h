#pragma once

// One coloured stretch of a text: a token kind over a UTF-16 range of the text that was
// tokenised. Tokens from one tokenising call never overlap and are never empty.

#include "SyntaxTokenKind.h"
#include "QuilloryCore/Text/TextRange.h"

struct SyntaxToken
{
    SyntaxTokenKind kind = SyntaxTokenKind::keyword;
    TextRange range;

    friend constexpr bool operator==(const SyntaxToken &, const SyntaxToken &) = default;
};
