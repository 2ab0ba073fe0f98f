#pragma once

// A running agent session of Tarq, into which a note can be pasted.

#include "TarqError.h"
#include "QuilloryCore/Support/Expected.h"

#include <QJsonObject>
#include <QString>
#include <optional>

struct TarqAgent
{
    qint64 id = 0;
    QString name;
    // Its command line; empty when the reply gives none.
    QString command;
    std::optional<qint64> projectId;
    std::optional<QString> projectName;

    // Reads an object whose keys are the field names: "id", "name" and "command" required,
    // "projectId" and "projectName" optional. A missing or mistyped key is unexpectedResponse.
    static Expected<TarqAgent, TarqError> fromJson(const QJsonObject &object);

    friend bool operator==(const TarqAgent &, const TarqAgent &) = default;
};
