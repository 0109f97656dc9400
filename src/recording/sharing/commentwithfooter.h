#pragma once

#include <QString>

// What a share posts: the user's comment, then the promotion's footer, set apart by `separator`
// (a line break, or a blank where the text is one line) so that the two never run together
// ("Two anchorsMade with..."). Either alone when the other is empty, with no separator hanging
// off it; where the comment already ends, or the footer starts, with a blank or a line break,
// nothing is added.
[[nodiscard]] QString commentWithFooter(const QString& comment, const QString& footer, QChar separator);
