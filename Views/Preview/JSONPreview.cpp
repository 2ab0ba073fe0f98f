#include "JSONPreview.h"

JSONPreview::JSONPreview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("jsonPreview"));
}

JSONPreview::~JSONPreview() = default;

void JSONPreview::setText(const QString &) {}
void JSONPreview::setBaseSize(double) {}
