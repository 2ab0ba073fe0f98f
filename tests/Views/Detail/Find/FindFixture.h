#pragma once

// A detail pane with find and replace installed, as the application delegate does it, working
// on the pane's own editor.

#include "Views/Detail/Find/FindBar.h"
#include "Views/Detail/Find/FindController.h"
#include "tests/support/DetailViewFixture.h"

#include <QTextCursor>
#include <limits>

class FindFixture : public DetailViewFixture
{
protected:
    void SetUp() override
    {
        DetailViewFixture::SetUp();
        // "Replace all" at once, as a fast machine makes it, unless a test asks for slices.
        FindController::setReplaceSliceForTesting(std::numeric_limits<qsizetype>::max());
    }
    void TearDown() override
    {
        view.reset();
        find.reset();
        FindController::setReplaceSliceForTesting(0);
        DetailViewFixture::TearDown();
    }

    // Loads one note with text, shows the pane with find installed and opens the note.
    void open(const QString &fileName, const QByteArray &text)
    {
        writeNote(fileName, text);
        load();
        show();
        find = std::make_unique<FindController>(store.get(), [this] { return view ? view->currentTextView() : nullptr; });
        view->setFindController(find.get());
        select(fileName.section(u'.', 0, 0));
    }

    void selectRange(qsizetype location, qsizetype length) { textView()->selectClamped({location, length}); }

    TextRange selection() const { return textView()->selectedRange(); }
    QString text() const { return textView()->text(); }

    std::unique_ptr<FindController> find;
};
