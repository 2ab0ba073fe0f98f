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
    // Every error the store's system calls (open, read, write, fsync, rename, renameat2, mkdir,
    // statx, xattr, opendir) and the Trash can give. The window shows these texts as they are:
    // the system's own (English) texts never reach it.
    switch (code) {
    case notReadable:
        return tr("Il file non può essere letto.");
    case noTrash:
        return tr("Su questo volume non c'è un Cestino e non è possibile crearne uno.");
    case ENOENT:
        return tr("Il file o la cartella non esiste.");
    case EACCES:
        return tr("Non hai i permessi necessari.");
    case EPERM:
        return tr("L'operazione non è consentita.");
    case EEXIST:
        return tr("Esiste già un elemento con questo nome.");
    case ENOSPC:
        return tr("Lo spazio sul disco è esaurito.");
    case EDQUOT:
        return tr("La quota disco è esaurita.");
    case EROFS:
        return tr("Il volume è di sola lettura.");
    case ENAMETOOLONG:
        return tr("Il nome è troppo lungo.");
    case EXDEV:
        return tr("Impossibile spostare l'elemento su un altro volume.");
    case ENOTDIR:
        return tr("Il percorso non indica una cartella.");
    case EISDIR:
        return tr("Il percorso indica una cartella, non un file.");
    case ENOTEMPTY:
        return tr("La cartella non è vuota.");
    case EIO:
        return tr("Si è verificato un errore di lettura o scrittura sul disco.");
    case ELOOP:
        return tr("Il percorso contiene un collegamento simbolico.");
    case EBUSY:
        return tr("Il file o la cartella è in uso.");
    case ETXTBSY:
        return tr("Il file è in uso da un programma in esecuzione.");
    case EFBIG:
    case EOVERFLOW:
        return tr("Il file è troppo grande.");
    case EMFILE:
        return tr("L'applicazione ha troppi file aperti.");
    case ENFILE:
        return tr("Il sistema ha troppi file aperti.");
    case EMLINK:
        return tr("La cartella contiene troppi elementi.");
    case EINVAL:
        return tr("L'operazione non è valida per questo elemento.");
    case EILSEQ:
        return tr("Il nome contiene caratteri che il volume non accetta.");
    case ENOMEM:
        return tr("La memoria disponibile non è sufficiente.");
    case EAGAIN:
        return tr("La risorsa non è momentaneamente disponibile.");
    case EINTR:
        return tr("L'operazione è stata interrotta.");
    case ENOTSUP:
        return tr("Il volume non supporta questa operazione.");
    case ENXIO:
    case ENODEV:
        return tr("Il dispositivo non è disponibile.");
    case ESTALE:
    case ENOTCONN:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
        return tr("Il volume di rete non risponde.");
    case ENOLCK:
        return tr("Non è possibile bloccare il file.");
    case EBADF:
    case EFAULT:
        return tr("Si è verificato un errore interno nell'accesso al file.");
    case ECANCELED:
        return tr("L'operazione è stata annullata.");
    default:
        return tr("Errore di sistema (errno %1)").arg(code);
    }
}
