/*
 * shared() returns the installed instance, or else a default desktop one.
 */
#include "platform/foundation/sharedinstance.h"
#include "platform/media/desktopmailcomposer.h"
#include "platform/media/desktopmediapicker.h"
#include "platform/media/desktopphotoalbum.h"
#include "platform/media/uniquefile.h"
#include "platform/media/unfinishedsaves.h"

namespace platform {

MailComposer& MailComposer::shared()
{
    return SharedInstance<MailComposer>::orDefault<DesktopMailComposer>();
}

PhotoAlbum& PhotoAlbum::shared()
{
    return SharedInstance<PhotoAlbum>::orDefault<DesktopPhotoAlbum>();
}

MediaPicker& MediaPicker::shared()
{
    return SharedInstance<MediaPicker>::orDefault<DesktopMediaPicker>();
}

void removeUnfinishedSaves()
{
    // New default objects are built here, so the leftovers are removed from the default folder and
    // outbox, not from the folders of any installed instances.
    UniqueFile::removeLeftovers(DesktopPhotoAlbum().folder());
    UniqueFile::removeLeftovers(DesktopMailComposer().outbox());
}

} // namespace platform
