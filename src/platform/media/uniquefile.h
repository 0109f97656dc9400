#pragma once

#include "platform/foundation/result.h"

#include <QByteArray>
#include <QString>

namespace platform {

// Stores a new file in a folder without ever replacing one that is there: the bytes go to a
// temporary file in the same folder first, which then takes the first free name of
// "<stem>.<ext>", "<stem> 2.<ext>", "<stem> 3.<ext>"... A reader never sees a partial file under
// the final name. Gives the path written.
class UniqueFile
{
  public:
    [[nodiscard]] static Result<QString> write(const QString& folder, const QString& stem, const QString& extension,
                                               const QByteArray& data);
    // The same with a copy of an existing file.
    [[nodiscard]] static Result<QString> copy(const QString& source, const QString& folder, const QString& stem,
                                              const QString& extension);
    // A stem that is one file name on every file system: no folders, no control characters.
    [[nodiscard]] static QString safeStem(const QString& text);

  private:
    [[nodiscard]] static Result<QString> place(const QString& temporary, const QString& folder, const QString& stem,
                                               const QString& extension);
};

} // namespace platform
