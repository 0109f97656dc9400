#include "platform/foundation/sharedinstance.h"
#include "platform/media/desktopmailcomposer.h"
#include "platform/media/desktopmediapicker.h"
#include "platform/media/desktopphotoalbum.h"
#include "platform/media/uniquefile.h"
#include "platform/media/unfinishedsaves.h"

namespace platform {

MailComposer& MailComposer::shared()
{
    if (MailComposer* installed = SharedInstance<MailComposer>::get()) {
        return *installed;
    }
    static DesktopMailComposer desktop;
    return desktop;
}

PhotoAlbum& PhotoAlbum::shared()
{
    if (PhotoAlbum* installed = SharedInstance<PhotoAlbum>::get()) {
        return *installed;
    }
    static DesktopPhotoAlbum desktop;
    return desktop;
}

MediaPicker& MediaPicker::shared()
{
    if (MediaPicker* installed = SharedInstance<MediaPicker>::get()) {
        return *installed;
    }
    static DesktopMediaPicker desktop;
    return desktop;
}

void removeUnfinishedSaves()
{
    UniqueFile::removeLeftovers(DesktopPhotoAlbum().folder());
    UniqueFile::removeLeftovers(DesktopMailComposer().outbox());
}

} // namespace platform
