#pragma once

#include <QString>

// What the share screen tells the screen that opened it. Every call does nothing unless the
// receiver overrides it.
class ShareMainViewDelegate
{
  public:
    virtual ~ShareMainViewDelegate() = default;

    // The screen closed for good.
    virtual void shareMainViewDidClose() {}
    // The screen closed back to the share menu, on a phone and on a tablet.
    virtual void showActionSheet() {}
    virtual void showActionSheetIpadOnMainThread() {}
    // Before a form that needs the keyboard is shown.
    virtual void pauseAnimations() {}
    // The kind of video on the news-desk TV, for the upload registration.
    virtual QString getNewsVideoTypeStr() { return {}; }
    // The restored postcard image of a resumed image share.
    virtual void setGalleryImagePath(const QString&) {}
};
