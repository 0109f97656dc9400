/*
 * Adds the separator only when both parts are non-empty and no whitespace already meets at the
 * join.
 */
#include "recording/sharing/commentwithfooter.h"

QString commentWithFooter(const QString& comment, const QString& footer, QChar separator)
{
    if (comment.isEmpty() || footer.isEmpty() || comment.back().isSpace() || footer.front().isSpace()) {
        return comment + footer;
    }
    return comment + separator + footer;
}
