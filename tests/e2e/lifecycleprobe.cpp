// The program itself, ended from inside once a screen a person can have up is up, the way a
// person or the session ends it:
//
//   lifecycleprobe ENDING SCREEN [program options]
//
// ENDING: close (the window manager's close button), ctrl-q, sigterm, fullscreen-sigterm.
// SCREEN: what is on screen at the end (see kScreens). Its exit status is the program's; 3 when
// the screen never came up.

#include "platform/foundation/notificationcenter.h"
#include "platform/social/servicetransfers.h"
#include "platform/ui/stagewindow.h"
#include "ads/ksxfullscreenadcontroller.h"
#include "ads/ksxvideoadcontroller.h"
#include "ksx/ksxnews.h"
#include "promo/appsgridnews.h"
#include "recording/preshare.h"
#include "recording/sharemainview.h"
#include "stage/echopalappdelegate.h"
#include "stage/vellumcastviewcontroller.h"
#include "vellumcastprogram.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

// One step towards a screen: once `ready` holds, `act` runs and the next step waits.
struct Step
{
    std::function<bool()> ready;
    std::function<void()> act = [] {};
};

VellumcastViewController* stage()
{
    EchopalAppDelegate* delegate = EchopalAppDelegate::getDelegate();
    return delegate ? static_cast<VellumcastViewController*>(delegate->viewController()) : nullptr;
}

bool gridLoaded()
{
    return EchopalAppDelegate::getDelegate()->gridHasBeenLoaded();
}

bool isOpen(StageServices::Service service)
{
    return stage()->services().isOpen(service);
}

QWidget* shown(const QString& name)
{
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->objectName() == name && w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

void click(QWidget* w)
{
    const QPointF centre = QRectF(w->rect()).center();
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, centre, w->mapToGlobal(centre), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
}

void type(const QString& name, const QString& text)
{
    QWidget* w = shown(name);
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->setText(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        plain->setPlainText(text);
    }
}

// A show of a second and a half on the record, stopped: the share menu is up.
std::vector<Step> recordedShow()
{
    auto started = std::make_shared<QElapsedTimer>();
    return {
        {[] { return stage()->view() && shown(QStringLiteral("recordVideoButton")); },
         [started] {
             stage()->toggleRecording();
             started->start();
         }},
        {[started] { return stage()->isRecording() && started->elapsed() > 1500; },
         [] { stage()->toggleRecording(); }},
        {[] { return stage()->preshare() != nullptr; }},
    };
}

std::vector<Step> then(std::vector<Step> first, const std::vector<Step>& rest)
{
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

// How each screen is brought up, by the operations its button or its moment calls; the last
// step's condition is the screen being up.
const std::map<std::string, std::function<std::vector<Step>()>>& screens()
{
    using S = StageServices::Service;
    static const std::map<std::string, std::function<std::vector<Step>()>> all{
        {"stage", [] { return std::vector<Step>{{[] { return stage()->view() != nullptr; }}}; }},
        // The grid and the news item are fetched and stored: what a later launch starts from.
        {"stored",
         [] {
             return std::vector<Step>{
                 {[] { return gridLoaded() && QFile::exists(KsxNews::dataSplashImagePath()); }}};
         }},
        {"grid",
         [] {
             return std::vector<Step>{
                 {[] { return gridLoaded() && AppsGridNews::sharedAppsGridNews()->hasItemsToDisplay(); },
                  [] { stage()->showGrid(); }},
                 {[] { return isOpen(S::AppsGrid) && shown(QStringLiteral("btnGridClose")); }}};
         }},
        // From the third launch on the grid comes by itself once the intro is over.
        {"grid-by-itself",
         [] {
             return std::vector<Step>{
                 {[] { return isOpen(S::AppsGrid) && shown(QStringLiteral("btnGridClose")); }}};
         }},
        {"about",
         [] {
             return std::vector<Step>{
                 {[] { return stage()->view() != nullptr; }, [] { stage()->showAbout(); }},
                 {[] { return isOpen(S::About); }}};
         }},
        {"gallery",
         [] {
             return std::vector<Step>{{[] { return gridLoaded(); }, [] { stage()->showMedia(); }},
                                      {[] { return isOpen(S::Gallery); }}};
         }},
        // At the second launch the stored news item comes by itself.
        {"news", [] { return std::vector<Step>{{[] { return isOpen(S::NewsSplash); }}}; }},
        // ... and is answered: it does not come again.
        {"news-answered",
         [] {
             return std::vector<Step>{
                 {[] { return isOpen(S::NewsSplash) && shown(QStringLiteral("btnNewsClose")); },
                  [] { click(shown(QStringLiteral("btnNewsClose"))); }},
                 {[] { return !isOpen(S::NewsSplash); }}};
         }},
        {"newsletter",
         [] {
             return std::vector<Step>{
                 {[] { return stage()->view() != nullptr; }, [] { stage()->services().open(S::Newsletter); }},
                 {[] { return isOpen(S::Newsletter); }}};
         }},
        {"replay",
         [] {
             return then(recordedShow(),
                         {{[] { return true; }, [] { stage()->preshareSelectedButton(Preshare::TagPlay); }},
                          {[] { return stage()->isAnimationsReplayInProgress(); }}});
         }},
        // The show sent to the video service, which holds the upload back.
        {"share-upload",
         [] {
             return then(recordedShow(),
                         {// What the menu's button leads to, without asking whether the machine is online.
                          {[] { return true; },
                           [] {
                               stage()->dismissModalViewControllerAnimated(false);
                               stage()->shareVideo(ShareMainView::ShareTypeYouTubeVideo);
                           }},
                          {[] { return shown(QStringLiteral("usernameView")) != nullptr; },
                           [] {
                               type(QStringLiteral("usernameView"), QStringLiteral("bob"));
                               type(QStringLiteral("passwordView"), QStringLiteral("secret"));
                               type(QStringLiteral("titleView"), QStringLiteral("Tonight on the desk"));
                               type(QStringLiteral("descriptionView"), QStringLiteral("Two anchors."));
                               click(shown(QStringLiteral("youtubeShareButton")));
                           }},
                          {[] { return platform::ServiceTransfers::pending() > 0; }}});
         }},
        {"file-picker",
         [] {
             return std::vector<Step>{
                 {[] { return stage()->view() != nullptr; }, [] { stage()->openGallery(); }},
                 {[] { return shown(QStringLiteral("mediaPicker")) != nullptr; }}};
         }},
        {"fullscreen-ad",
         [] {
             return std::vector<Step>{{[] {
                                           auto* ads = KsxFullScreenAdController::sharedController();
                                           return gridLoaded() && ads && ads->presentFullScreenAd(false);
                                       },
                                       [] { stage()->services().presentFullScreenAd(); }},
                                      {[] { return shown(QStringLiteral("simulatedAdScreen")) != nullptr; }}};
         }},
        // The TV's clip on its way: the stand-in holds the archive back.
        {"download",
         [] {
             return std::vector<Step>{{[] {
                 auto* ads = KsxVideoAdController::sharedController();
                 const auto& ad = ads ? ads->pendingAd() : nullptr;
                 return ad && !ad->isDownloaded() && QFileInfo::exists(ad->getDownloadPath());
             }}};
         }},
    };
    return all;
}

void end(const std::string& ending, platform::StageWindow& window)
{
    if (ending == "close") {
        // What the window manager's close button delivers.
        window.windowHandle()->close();
    } else if (ending == "fullscreen-sigterm") {
        window.toggleFullScreen();
        QTimer::singleShot(100, [] { ::kill(::getpid(), SIGTERM); });
    } else if (ending == "ctrl-q") {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, QStringLiteral("q"));
        QCoreApplication::sendEvent(window.windowHandle(), &press);
    } else {
        ::kill(::getpid(), SIGTERM);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool known = argc >= 3 && screens().count(argv[2]) > 0;
    if (!known) {
        std::fprintf(stderr,
                     "usage: lifecycleprobe close|ctrl-q|sigterm|fullscreen-sigterm SCREEN [options]\n"
                     "SCREEN:");
        for (const auto& [name, steps] : screens()) {
            std::fprintf(stderr, " %s", name.c_str());
        }
        std::fprintf(stderr, "\n");
        return 64;
    }
    const std::string ending = argv[1];
    const std::string screen = argv[2];
    // Neither is one of the program's options.
    for (int i = 1; i + 2 < argc; ++i) {
        argv[i] = argv[i + 2];
    }
    argc -= 2;
    return runVellumcast(argc, argv, [ending, screen](platform::StageWindow& window) {
        auto steps = std::make_shared<std::vector<Step>>(screens().at(screen)());
        auto next = std::make_shared<std::size_t>(0);
        auto waited = std::make_shared<QElapsedTimer>();
        waited->start();
        auto* poll = new QTimer(&window);
        // Once the idle show is under way, with its delayed calls pending.
        QTimer::singleShot(300, poll, [poll] { poll->start(50); });
        QObject::connect(poll, &QTimer::timeout, [=, &window] {
            if (*next < steps->size() && (*steps)[*next].ready()) {
                (*steps)[(*next)++].act();
            }
            if (*next == steps->size()) {
                poll->stop();
                end(ending, window);
            } else if (waited->elapsed() > 90000) {
                poll->stop();
                std::fprintf(stderr, "lifecycleprobe: the %s screen never came up (stuck at step %zu)\n",
                             screen.c_str(), *next + 1);
                QCoreApplication::exit(3);
            }
        });
    });
}
