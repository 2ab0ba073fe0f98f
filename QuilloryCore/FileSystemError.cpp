#include "FileSystemError.h"

#include <cerrno>

FileSystemError FileSystemError::fromErrno(const QString &path)
{
    const int code = errno;
    // A failed call that left errno unset still failed: report an input/output error rather
    // than the "not readable" value reserved for wrong file types.
    return {code == 0 ? EIO : code, path};
}

QString FileSystemError::description() const
{
    switch (code) {
    case notReadable:
        return tr("Il file non può essere letto.");
    case ENOENT:
        return tr("Il file o la cartella non esiste.");
    case EACCES:
        return tr("Non hai i permessi necessari.");
    case EEXIST:
        return tr("Esiste già un elemento con questo nome.");
    case ENOSPC:
        return tr("Lo spazio sul disco è esaurito.");
    case EROFS:
        return tr("Il volume è di sola lettura.");
    case ENAMETOOLONG:
        return tr("Il nome è troppo lungo.");
    case EXDEV:
        return tr("Impossibile spostare l'elemento su un altro volume.");
    case ENOTDIR:
        return tr("Il percorso non indica una cartella.");
    case ENOTEMPTY:
        return tr("La cartella non è vuota.");
    case EIO:
        return tr("Si è verificato un errore di lettura o scrittura sul disco.");
    case EDQUOT:
        return tr("La quota disco è esaurita.");
    default:
        // The system's own text, through Qt's thread-safe wrapper of strerror.
        return qt_error_string(code);
    }
}
