#pragma once

#include "platform/foundation/result.h"

#include <QByteArray>
#include <QString>

namespace platform {

// Stores a new file in a folder without ever replacing one that is there: the bytes go to a
// temporary file in the same folder first, which then takes the first free name of
// "<stem>.<ext>", "<stem> 2.<ext>", "<stem> 3.<ext>"... A reader never sees a partial file under
// the final name. Gives the path written. A failure is said in words for the person saving: a
// full disk as such, naming only the folder saved into.
class UniqueFile
{
  public:
    [[nodiscard]] static Result<QString> write(const QString& folder, const QString& stem,
                                               const QString& extension, const QByteArray& data);
    // The same with a copy of an existing file.
    [[nodiscard]] static Result<QString> copy(const QString& source, const QString& folder,
                                              const QString& stem, const QString& extension);
    // A stem that is one file name on every file system: no folders, no control characters.
    [[nodiscard]] static QString safeStem(const QString& text);

    // Removes the hidden files of saves that a killed run left in `folder` (only files named as
    // this class names them, and only from before this run began); gives how many went.
    static int removeLeftovers(const QString& folder);
};

} // namespace platform
