/*
 * Shows the TV picture in one of two modes, chosen at construction. With frames, it loops the
 * user's frames. Without them, it plays the controller's ready clips in turn. play() picks what
 * comes next for the mode, and animationDidFinish clears the current clip and calls play() again,
 * so a finished clip leads straight to the next. m_videoAdsPlayCount rises with every clip or user
 * loop that starts, and it decides when the intro's turn comes. Each clip's animation is built by
 * clipAnimation and cached on the clip, where prefetchClips and playVideoAd both find it.
 */
#include "ads/videoadanimatedview.h"

#include "platform/services/reachability.h"

#include <QDir>
#include <QMouseEvent>

#include <algorithm>

namespace {

// Natural order of file names: runs of digits compare by their value, everything else by
// character, so "f2.jpg" comes before "f10.jpg" and "f02.jpg" beside "f2.jpg".
bool naturalLess(const QString& a, const QString& b)
{
    // i walks a and j walks b separately, because a run of digits can have a different length in
    // each name.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ie = i;
            qsizetype je = j;
            while (ie < a.size() && a[ie].isDigit()) {
                ++ie;
            }
            while (je < b.size() && b[je].isDigit()) {
                ++je;
            }
            // Leading zeros are skipped, but the last digit of a run is kept, so "000" compares as
            // "0".
            qsizetype is = i;
            qsizetype js = j;
            while (is + 1 < ie && a[is] == QLatin1Char('0')) {
                ++is;
            }
            while (js + 1 < je && b[js] == QLatin1Char('0')) {
                ++js;
            }
            // With the zeros gone, a longer run is a larger number: "10" beats "2" on length
            // alone. Runs of equal length fall to a character compare, which then orders them by
            // value.
            if (ie - is != je - js) {
                return ie - is < je - js;
            }
            if (const int c = QStringView(a).mid(is, ie - is).compare(QStringView(b).mid(js, je - js));
                c != 0) {
                return c < 0;
            }
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j]) {
            return a[i] < b[j];
        }
        ++i;
        ++j;
    }
    // When the loop ends, one name has run out. The name with the shorter remainder comes first,
    // so "f" comes before "f1" and "f02" before "f2x".
    if ((a.size() - i) != (b.size() - j)) {
        return (a.size() - i) < (b.size() - j);
    }
    // Equal by value ("f2" and "f02"): any fixed order will do.
    return a < b;
}

} // namespace

VideoAdAnimatedView::VideoAdAnimatedView(int layerIndex, QWidget* parent)
    : VideoAdAnimatedView(layerIndex, std::nullopt, parent)
{
}

VideoAdAnimatedView::VideoAdAnimatedView(int layerIndex, const std::optional<QStringList>& frames,
                                         QWidget* parent)
    : PimsyAnimatedView(layerIndex, parent)
{
    // The view takes presses itself, so that mousePressEvent can open a clip's link.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // User-video mode leaves m_videoAds empty, which is what isUserVideoMode reads. The frames
    // play as one animation on this view's layer.
    if (frames) {
        m_userAnimation =
            std::make_shared<SoundAnimation>(QStringLiteral("intro"), SoundNames(), false, false);
        m_userAnimation->setImages(*frames);
        m_userAnimation->setDelegate(this);
        m_userAnimation->setLayerIndex(layerIndex);
        return;
    }
    // In ad mode, the controller is told whether the network is unreachable before the ready list
    // is taken. The clips are then prefetched at once.
    KsxVideoAdController* controller = KsxVideoAdController::sharedController();
    controller->setOfflineMode(platform::Reachability::shared().currentStatus() ==
                               platform::NetworkStatus::NotReachable);
    m_videoAds = controller->getReadyAds();
    prefetchClips();
}

void VideoAdAnimatedView::play()
{
    if (isUserVideoMode()) {
        playAgain();
    } else {
        playNextAd();
    }
}

void VideoAdAnimatedView::pauseMe()
{
    if (currentAnimation()) {
        currentAnimation()->setAnimationPaused(true);
    }
    if (popAnimation()) {
        popAnimation()->setAnimationPaused(true);
    }
}

void VideoAdAnimatedView::animationDidFinish(SoundAnimation* animation)
{
    PimsyAnimatedView::animationDidFinish(animation);
    // The clip is cleared before play(). If neither the next clip nor the intro starts, no stale
    // link is left for a touch to open.
    m_currentVideoAd.reset();
    play();
}

QStringList VideoAdAnimatedView::getAnimationImages(const QString& folder)
{
    const QDir dir(folder);
    // Hidden files are listed too, so that "._" files are seen and dropped by name. The ".jpg"
    // test is case-sensitive.
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString& n) {
                                   return !n.endsWith(QLatin1String(".jpg")) ||
                                          n.startsWith(QLatin1String("._"));
                               }),
                names.end());
    std::sort(names.begin(), names.end(), naturalLess);
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names) {
        paths << dir.filePath(name);
    }
    return paths;
}

void VideoAdAnimatedView::playNextAd()
{
    KsxVideoAdController* controller = KsxVideoAdController::sharedController();
    std::shared_ptr<KsxVideoAd> clip;
    // The count starts at 0, so the first clip is the intro. Counts 1 to 3 play list clips, count
    // 4 plays the intro again, and so on.
    if (m_videoAdsPlayCount % 4 == 0) {
        clip = KsxVideoAdController::introAd();
    } else {
        // The list is taken again only when the controller reports a change, and the new clips are
        // prefetched. The index carries over and is bounded by the wrap below.
        if (controller->readyAdsChanged()) {
            m_videoAds = controller->getReadyAds();
            prefetchClips();
        }
        const int count = int(m_videoAds->size());
        m_videoAdsIndex += 1;
        // m_videoAdsIndex starts at -1, so the first list clip is index 0. After the last clip the
        // index wraps to 0, and an empty list falls back to the intro.
        if (m_videoAdsIndex >= count) {
            m_videoAdsIndex = 0;
        }
        clip = count > 0 ? (*m_videoAds)[size_t(m_videoAdsIndex)] : KsxVideoAdController::introAd();
    }
    // A clip without frames gives its turn to the intro. The intro itself is not tried twice.
    if (!playVideoAd(clip) && clip != KsxVideoAdController::introAd()) {
        (void)playVideoAd(KsxVideoAdController::introAd());
    }
}

std::shared_ptr<SoundAnimation> VideoAdAnimatedView::clipAnimation(const std::shared_ptr<KsxVideoAd>& ad)
{
    // A clip without a link always plays short. A cached animation made for the other length is
    // dropped, so it is rebuilt below.
    bool full = KsxVideoAdController::sharedController()->isPlayingFullAds();
    if (ad->adActionUrl().isEmpty()) {
        full = false;
    } else if (ad->adAnimation() && full != ad->adIsFullAnimation()) {
        ad->setAdAnimation(nullptr);
    }
    if (!ad->adAnimation()) {
        std::shared_ptr<SoundAnimation> animation;
        // Built-in clips are made from their id alone. Downloaded clips read their frames from the
        // folder they were extracted to.
        if (ad->isBuiltIn()) {
            animation = std::make_shared<SoundAnimation>(ad->adId(), SoundNames());
        } else {
            animation = std::make_shared<SoundAnimation>(ad->adId(), SoundNames(), false, false);
            animation->setImages(getAnimationImages(ad->getExtractPath()));
        }
        const int shortCount = ad->adShortFramesCount();
        // A short play keeps the first adShortFramesCount frames. A count of 0, or one not below
        // the frame count, keeps the whole clip. For example, 120 frames with a short count of 40
        // play frames 0 to 39.
        if (!full && shortCount > 0 && shortCount < animation->images().size()) {
            animation->setImages(animation->images().mid(0, shortCount));
        }
        // An empty animation is not cached, so the folder is read again on the next try.
        if (animation->images().isEmpty()) {
            return nullptr;
        }
        ad->setAdAnimation(animation);
        ad->setAdIsFullAnimation(full);
    }
    return ad->adAnimation();
}

void VideoAdAnimatedView::prefetchClips()
{
    // The clips loop for as long as the stage shows: like the idle loops, their frames are
    // decoded in the background now rather than on the main thread while each first plays.
    if (!m_videoAds) {
        return;
    }
    // The intro goes first, because it is the opening clip in ad mode. Null entries are skipped.
    std::vector<std::shared_ptr<KsxVideoAd>> clips{KsxVideoAdController::introAd()};
    clips.insert(clips.end(), m_videoAds->begin(), m_videoAds->end());
    for (const auto& ad : clips) {
        if (!ad) {
            continue;
        }
        // clipAnimation builds and caches each animation here, so playVideoAd later reuses the
        // prefetched one.
        if (const auto animation = clipAnimation(ad)) {
            animation->prefetchImages();
        }
    }
}

bool VideoAdAnimatedView::playVideoAd(const std::shared_ptr<KsxVideoAd>& ad)
{
    if (!ad) {
        return false;
    }
    const std::shared_ptr<SoundAnimation> animation = clipAnimation(ad);
    if (!animation) {
        return false;
    }
    // The count rises only for a clip that really starts, so a failed clip does not use up a turn.
    m_videoAdsPlayCount += 1;
    animation->setLayerIndex(layerIndex());
    animation->setDelegate(this);
    m_currentVideoAd = ad;
    setCurrentAnimation(animation);
    animation->play(this);
    ad->reportAdImpression();
    return true;
}

void VideoAdAnimatedView::playAgain()
{
    // At counts 0, 1 and 2 the user's frames play. At count 3 the intro plays, which raises the
    // count to 4, so the intro follows every three loops.
    if (m_videoAdsPlayCount % 4 == 3) {
        if (playVideoAd(KsxVideoAdController::introAd())) {
            return;
        }
        // Without an intro its turn passes, or the user's video would never play again.
        m_videoAdsPlayCount += 1;
    }
    // Each user loop raises the count by one. After a missing intro at 3, the count goes to 5, so
    // loops play at 3, 5 and 6, and the intro is tried again at 7.
    m_videoAdsPlayCount += 1;
    // No clip is current while the user's frames play, so a touch opens nothing.
    m_currentVideoAd.reset();
    setCurrentAnimation(m_userAnimation);
    PimsyAnimatedView::play();
}

void VideoAdAnimatedView::mousePressEvent(QMouseEvent* event)
{
    // The press is accepted in either mode, so it does not pass on to the parent widget.
    event->accept();
    if (!isUserVideoMode() && m_currentVideoAd) {
        adClick();
    }
}

void VideoAdAnimatedView::adClick()
{
    // Links open only while clips play whole, so a short play ignores the touch. The result of
    // openActionUrl is not used.
    if (KsxVideoAdController::sharedController()->isPlayingFullAds()) {
        (void)m_currentVideoAd->openActionUrl();
    }
}
