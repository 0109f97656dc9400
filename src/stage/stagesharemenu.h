#pragma once

#include "recording/sharing/sharetype.h"

#include <QPointer>
#include <QString>

#include <functional>

class EchopalViewController;
class Preshare;
class ShareMainView;

namespace platform {
struct SocialError;
class ViewController;
} // namespace platform

// The share menu that a finished recording opens over the stage, and what its buttons lead to:
// closing, the replay, the share screen with a share type (the network targets only with
// internet, else the no-internet dialog and the menu again), and the way back to the stage. It
// also carries a social-network login on to the share screen that asked for it. The stage stays
// the delegate of the menu and of the share screen; its delayed calls are the stage's, so that a
// pause of the stage cancels them. Main thread only.
class StageShareMenu
{
  public:
    explicit StageShareMenu(EchopalViewController& stage) : m_stage(stage) {}
    StageShareMenu(const StageShareMenu&) = delete;
    StageShareMenu& operator=(const StageShareMenu&) = delete;

    void showActionSheet();
    void reshowActionSheet();
    void preshareSelectedButton(int tag);
    void logShareEvent(const QString& item);
    void showNoInternetConnectionDialog();
    void shareVideo(ShareType shareType);
    void resumeAfterShareView();
    void handleMissedActionSheetClick();
    void closeDeleteVideoView(platform::ViewController* controller);

    // After a login the share screen carries on itself; after a failed one it says why and
    // goes back to the share menu (or the video service's result it came from).
    void loginSucceeded();
    void loginFailed(const platform::SocialError& why);

    [[nodiscard]] Preshare* preshare() const { return m_preshare; }
    // The menu offers the postcard image instead of the video.
    [[nodiscard]] bool actionSheetImageMode() const { return m_actionSheetImageMode; }
    void setActionSheetImageMode(bool value) { m_actionSheetImageMode = value; }

  private:
    void performAfterDelay(const char* name, double delay, std::function<void()> fn);

    EchopalViewController& m_stage;
    QPointer<Preshare> m_preshare;
    QPointer<ShareMainView> m_shareMainView;
    bool m_actionSheetImageMode = false;
    double m_actionSheetLastClickTime = 0;
    int m_missedActionSheetClicks = 0;
};
