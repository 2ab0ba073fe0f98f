#include "QtWordingTranslator.h"

#include <QCoreApplication>

#include <cstring>

QString QtWordingTranslator::translate(const char *context, const char *sourceText, const char *, int) const
{
    // The standard context menus of line edits and of the text editors.
    if (sourceText && std::strcmp(sourceText, "&Redo") == 0 && context
        && (std::strcmp(context, "QLineEdit") == 0 || std::strcmp(context, "QWidgetTextControl") == 0))
        return QCoreApplication::translate("QtWordingTranslator", "&Ripeti");
    return {};
}
