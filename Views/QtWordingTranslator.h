#pragma once

// Qt's own strings where the application's Italian says them differently: Qt's translation calls
// redo "Rifai" in the context menus of text fields and of the editor, where the Modifica menu
// says "Ripeti". Installed after Qt's translation, so that it is asked first; every other string
// it leaves to Qt's.

#include <QTranslator>

class QtWordingTranslator final : public QTranslator
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QtWordingTranslator)

public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};
