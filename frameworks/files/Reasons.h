#pragma once
// Why a file operation failed, for a Russian sentence: the common causes (no room, no
// permission, missing, busy, read-only) in words, with the system's own text after them, so
// that no English text stands alone in a Russian message.
#include <QString>

namespace files {

// "нет места на диске (No space left on device)"; a text of no known cause is returned as
// it is ("Unknown error" as "неизвестная ошибка"). `error`: the errno of the failure when
// known, for a system text that does not tell it ("Unknown error").
QString reasonInWords(const QString& system, int error = 0);

}  // namespace files
