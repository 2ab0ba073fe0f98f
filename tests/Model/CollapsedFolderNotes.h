#pragma once

// A situation several model tests start from: a note folder "Chiusa" holding one note,
// collapsed in the layout file, beside some notes at the top level.

#include "tests/support/TestSupport.h"

#include <QStringList>

inline void writeCollapsedFolder(const QString &notesPath, const QString &hiddenTitle, const QStringList &topLevelTitles)
{
    TestSupport::writeFile(notesPath + QStringLiteral("/Chiusa/") + hiddenTitle + QStringLiteral(".md"), "nascosta");
    for (const QString &title : topLevelTitles)
        TestSupport::writeFile(notesPath + u'/' + title + QStringLiteral(".md"), title.toUtf8());
    TestSupport::writeFile(notesPath + QStringLiteral("/.quillory.json"), R"({"collapsedFolders":["Chiusa"]})");
}
