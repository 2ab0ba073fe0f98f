#pragma once

// A project of Tarq, in which a new agent session is started.

#include <QString>

struct TarqProject
{
    qint64 id = 0;
    // The display name when Tarq has a non-empty one, else the project's name.
    QString name;
    // The project's folder; empty when the reply gives none.
    QString path;

    friend bool operator==(const TarqProject &, const TarqProject &) = default;
};
