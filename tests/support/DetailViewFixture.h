#pragma once

// A detail pane over a notes model of a temporary notes folder (see NotesStoreFixture), shown
// offscreen, with lookups of its controls by object name.

#include "NotesStoreFixture.h"
#include "Views/Detail/DetailView.h"
#include "Views/Detail/EditorView.h"
#include "Views/Detail/ZoomableTextView.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <memory>

class DetailViewFixture : public NotesStoreFixture
{
protected:
    void TearDown() override
    {
        // The pane goes before the model whose notes it shows.
        view.reset();
        NotesStoreFixture::TearDown();
    }

    DetailView &show()
    {
        view = std::make_unique<DetailView>(store.get(), settings.get());
        view->resize(700, 500);
        view->show();
        return *view;
    }

    void select(const QString &title)
    {
        NoteItem *item = note(title);
        ASSERT_NE(item, nullptr) << title.toStdString();
        store->setSelectedID(item->id());
    }

    // A note "Nota" holding fileText, shown, the caret at a position of its text.
    void showNote(const QByteArray &fileText, qsizetype caret)
    {
        writeNote(QStringLiteral("Nota.txt"), fileText);
        load();
        show();
        select(QStringLiteral("Nota"));
        textView()->selectClamped({caret, 0});
    }
    QByteArray noteOnDisk() const { return TestSupport::readFile(path(QStringLiteral("Nota.txt"))); }

    // After pasting pasted at caret into the note "Nota" showing before, with "Z" typed during
    // the paste: the view holds both, writable again, and the autosave writes them with the line
    // ends of the note's file. Returns the text expected.
    QString expectPastedWithKeyAfter(const QString &before, qsizetype caret, QString pasted, const QByteArray &file)
    {
        using namespace std::chrono_literals;
        pasted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QString expected = QString(before).insert(caret, pasted + u'Z');
        EXPECT_EQ(textView()->text(), expected);
        EXPECT_FALSE(textView()->isReadOnly());
        platform.advance(500ms);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !note(QStringLiteral("Nota"))->isDirty(); }, 20000));
        const QByteArray lineEnd = file.contains("\r\n") ? "\r\n" : "\n";
        EXPECT_EQ(noteOnDisk(), expected.toUtf8().replace("\n", lineEnd));
        return expected;
    }

    ZoomableTextView *textView() const
    {
        return static_cast<ZoomableTextView *>(view->currentTextView());
    }

    template<typename T = QWidget>
    T *child(const QString &name) const
    {
        return view->findChild<T *>(name);
    }

    QString labelText(const QString &name) const
    {
        const QLabel *label = child<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }

    // Shown within the pane (the pane itself is shown).
    bool isShown(const QString &name) const
    {
        const QWidget *widget = child(name);
        return widget && widget->isVisibleTo(view.get());
    }

    std::unique_ptr<DetailView> view;
};
