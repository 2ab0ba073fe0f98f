#include "MessageBoxText.h"

#include <QLabel>
#include <QMessageBox>

namespace MessageBoxText {

void setPlainInformativeText(QMessageBox *box, const QString &text)
{
    box->setInformativeText(text);
    // The label QMessageBox makes for the informative text, under the name it has always had.
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    }
}

} // namespace MessageBoxText
