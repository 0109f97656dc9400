#pragma once

#include <QtGlobal>

// What a share screen does with the recording: the menu's targets for a movie or an image, and the
// two ways a screen carries on after the social-network login took the person out of the program.
// The share session stores the type as its number, so saved sessions read back only while these
// numbers stay as they are.
enum ShareType : int {
    // No share under way: what a fresh or cleared share session holds.
    ShareTypeNone = 0,
    ShareTypeYouTubeVideo = 1,
    ShareTypeFacebookVideo = 2,
    ShareTypeEmailVideo = 3,
    ShareTypeSaveVideo = 4,
    ShareTypeFacebookImage = 5,
    ShareTypeEmailImage = 6,
    ShareTypeSaveImage = 7,
    ShareTypeSingleSignOnResume = 8,
    ShareTypeYouTubeLinkToFacebook = 9,
};

// The type a stored number names; a number no type has (a damaged or foreign file) names none.
[[nodiscard]] constexpr ShareType shareTypeFromStored(qint64 stored)
{
    return stored >= ShareTypeNone && stored <= ShareTypeYouTubeLinkToFacebook
               ? static_cast<ShareType>(stored)
               : ShareTypeNone;
}
