/*
 * Derives a control's screen-reader name from its help text by cutting at the first " (" and
 * trimming.
 */
#include "AccessibleHelp.h"

#include <QWidget>

namespace AccessibleHelp {

QString nameOf(const QString &help)
{
    const qsizetype hint = help.indexOf(QStringLiteral(" ("));
    return (hint < 0 ? help : help.left(hint)).trimmed();
}

void set(QWidget *control, const QString &help)
{
    control->setToolTip(help);
    control->setAccessibleName(nameOf(help));
}

} // namespace AccessibleHelp
