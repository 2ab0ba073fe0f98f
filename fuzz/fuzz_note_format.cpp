// Any extension maps to some format without fault.
#include "QuilloryCore/Files/NoteFormat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString extension = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const NoteFormat format = NoteFormat::fromFileExtension(extension);
    (void)format.fileExtension();
    return 0;
}
