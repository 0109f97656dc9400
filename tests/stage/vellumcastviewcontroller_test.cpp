// The news desk in-process on the virtual clock: what it builds from the art, how it decides
// what a swipe means, who has the turn after an utterance, and Dorv's button windows.

#include "engine/repeatedanimation.h"
#include "engine/swiperotateanimation.h"
#include "engine/talkanimation.h"
#include "platform/foundation/trace.h"
#include "platform/ui/application.h"
#include "stage/touchs.h"
#include "stage/vellumcastviewcontroller.h"
#include "support/launchfixture.h"

#include "stage/echopalappdelegate.h"

#include <QRectF>

namespace {

// Frame counts of the test's art; chosen to cover every frame number the desk uses.
const std::pair<const char*, int> kFolders[] = {
    {"quib_blink", 4},        {"dorv_blink", 4},
    {"dorv_shooes", 70},      {"quib_impatient", 4},
    {"quib_listen", 4},       {"dorv_listen", 4},
    {"quib_talk", 16},        {"dorv_talk", 16},
    {"quib_rolleyes", 5},     {"dorv_nodes", 6},
    {"quib_yawn", 7},         {"dorv_scorn", 8},
    {"quib_poke", 6},         {"dorv_poke", 6},
    {"quib_rotate_left", 16}, {"quib_rotate_right", 16},
    {"dorv_rotate_left", 16}, {"dorv_rotate_right", 16},
    {"quib_dorv_fight", 6},   {"technical_difficulties", 5},
    {"snow_noise", 3},        {"dorv_box", 25},
    {"dorv_gun_hit", 14},     {"dorv_gun_miss", 13},
    {"quib_airhorn", 20},     {"quib_straw", 8},
    {"quib_squirt", 30},      {"app_intro", 20},
};

// Sound names put into the test bundle beside the frame folders; the trace records those the desk
// plays, such as quib_box_hit.
const char* const kSounds[] = {"dorv_shooes_short",
                               "quib_rolleyes",
                               "dorv_nodes",
                               "quib_yawn",
                               "dorv_scorn",
                               "quib_poke",
                               "dorv_poke",
                               "quib_rotate_left",
                               "quib_rotate_right",
                               "dorv_rotate_left",
                               "dorv_rotate_right",
                               "quib_dorv_fight",
                               "technical_difficulties",
                               "quib_box_hit",
                               "dorv_gun_hit",
                               "dorv_gun_miss",
                               "horn",
                               "quib_straw",
                               "quib_squirt_loop",
                               "word_sponsor",
                               "newsIntro"};

// The desk with its hooks open to the tests, which drive the desk's answers directly.
class OpenDesk : public VellumcastViewController
{
    Q_OBJECT

  public:
    using VellumcastViewController::characterTalkDidFinish;
    using VellumcastViewController::processCharacterTouchWithPoint;
    using VellumcastViewController::touchesInCharacterEndedAfterMoved;
};

} // namespace

// The desk after its intro, with every folder and sound in the bundle.
class DeskTest : public LaunchTest
{
  protected:
    // The art and sounds must exist before launch builds the desk, and the trace sink is set
    // before launch, so even the intro's events get their virtual-clock time.
    void SetUp() override
    {
        LaunchTest::SetUp();
        for (const auto& [folder, count] : kFolders) {
            makeFrames(folder, count);
        }
        for (const char* sound : kSounds) {
            makeSound(sound);
        }
        platform::Trace::setSink([this](const QString& kind, const QString& name) {
            trace.push_back({now(), kind, name});
        });
        // The factory makes an OpenDesk, so the main controller can be cast to it and its
        // protected hooks reached.
        delegate = std::make_unique<EchopalAppDelegate>();
        delegate->setMainViewFactory([] { return std::make_unique<OpenDesk>(); });
        platform::Application::shared().setDelegate(delegate.get());
        ASSERT_TRUE(platform::Application::shared().launch({}));
        // Six seconds of virtual time let the intro play out before any test acts.
        advance(6.0);
        // qobject_cast yields null unless the factory's OpenDesk became the main controller, which
        // the next line asserts.
        vc = qobject_cast<OpenDesk*>(delegate->getMainViewController());
        ASSERT_NE(vc, nullptr);
        // The two bodies' rectangles are kept for the swipe tests' geometry.
        quib = vc->touches().quibBody()->geometry();
        dorv = vc->touches().dorvBody()->geometry();
    }
    // Counts traced events of one kind and name at or after time from, so a test can ignore what
    // happened before it began.
    [[nodiscard]] int count(const QString& kind, const QString& name, double from = 0) const
    {
        return int(std::count_if(trace.begin(), trace.end(), [&](const auto& e) {
            return e.t >= from && e.kind == kind && e.name == name;
        }));
    }
    // Shows the still desk, so that the next animation starts from a calm stage.
    void calm() { vc->playAnimation(vc->animBlankAnimation()); }

    // One traced event, stamped with the virtual clock's time when the sink got it.
    struct Event
    {
        double t;
        QString kind;
        QString name;
    };
    std::vector<Event> trace;
    OpenDesk* vc = nullptr;
    QRectF quib;
    QRectF dorv;
};

TEST_F(DeskTest, BuiltAnimationsFollowTheArt)
{
    // The gun folder splits at frame 10: the draw, then the hit or the miss.
    EXPECT_EQ(vc->actions().dorvGun()->images().size(), 10);
    // The hit and the miss keep only the frames from the split on: 14 - 10 = 4 and 13 - 10 = 3,
    // the hit starting at its frame 0010.
    EXPECT_EQ(vc->actions().dorvGunHit()->images().size(), 14 - 10);
    EXPECT_EQ(vc->actions().dorvGunMiss()->images().size(), 13 - 10);
    EXPECT_TRUE(vc->actions().dorvGunHit()->images().first().endsWith("dorv_gun_hit_0010.jpg"));
    // Snow in front, then the interlude with its last frame held ten more times.
    const QStringList td = vc->animTechDifficulties()->images();
    ASSERT_EQ(td.size(), 3 + 5 + 10);
    EXPECT_TRUE(td.first().endsWith("snow_noise_0000.jpg"));
    EXPECT_TRUE(td[3].endsWith("technical_difficulties_0000.jpg"));
    EXPECT_TRUE(td.last().endsWith("technical_difficulties_0004.jpg"));
    EXPECT_EQ(vc->actions().quibAirhorn()->images().size(), 20 + 3);
    // The blank animation is a single still, Quib's first talking frame, which is also where every
    // sound animation starts.
    EXPECT_EQ(vc->animBlankAnimation()->images(), QStringList{vc->animTalkQuib()->images().first()});
    EXPECT_EQ(SoundAnimation::animationStartImagePath(), vc->animTalkQuib()->images().first());

    // The reactions lose their still frame 0000.
    std::map<QString, qsizetype> reactions;
    // Each reaction of both pools is indexed by folder, so the map shows sizes with the still
    // dropped, one less than the drawn counts: scorn 8 to 7, nodes 6 to 5, rolleyes 5 to 4, yawn 7
    // to 6.
    for (PermutationGenerator* g : {vc->animsAfterQuibSpeaks(), vc->animsAfterDorvSpeaks()}) {
        for (const auto& a : g->array()) {
            reactions[a->imagesFolderName()] = a->images().size();
            EXPECT_TRUE(a->canListen());
            EXPECT_FALSE(a->images().first().endsWith("_0000.jpg"));
        }
    }
    const std::map<QString, qsizetype> expected{
        {"dorv_scorn", 7}, {"dorv_nodes", 5}, {"quib_rolleyes", 4}, {"quib_yawn", 6}};
    EXPECT_EQ(reactions, expected);
    EXPECT_TRUE(vc->animsAfterQuibSpeaks()->containsObject(vc->animsAfterQuibSpeaks()->array()[0].get()));
    for (const auto& a : vc->animsAfterQuibSpeaks()->array()) {
        EXPECT_TRUE(a->imagesFolderName().startsWith("dorv_")) << "Dorv answers Quib";
    }

    QStringList idle;
    // The idle animations come in a fixed order; only dorv_shooes, third, is checked for
    // listening.
    for (const auto& a : vc->animations()) {
        idle << a->imagesFolderName();
    }
    EXPECT_EQ(idle, QStringList({"quib_blink", "dorv_blink", "dorv_shooes", "quib_impatient"}));
    EXPECT_TRUE(vc->animations()[2]->canListen());
}

TEST_F(DeskTest, StillFrameIsRecognisedByTheFileNameAlone)
{
    // A still frame is dropped only when 0000 is in the file name; an empty list stays empty.
    const std::pair<QStringList, QStringList> cases[] = {
        {{"/b/x/quib_yawn_0000.jpg", "/b/x/quib_yawn_0001.jpg"}, {"/b/x/quib_yawn_0001.jpg"}},
        // An install folder whose name holds "0000" must not cost a real frame.
        {{"/opt/r0000/quib_yawn_0001.jpg", "/opt/r0000/quib_yawn_0002.jpg"},
         {"/opt/r0000/quib_yawn_0001.jpg", "/opt/r0000/quib_yawn_0002.jpg"}},
        {{}, {}},
    };
    for (const auto& [frames, left] : cases) {
        // A lone SoundAnimation with just its image list set is enough for
        // removeStaticFrameFromAnim.
        SoundAnimation a;
        a.setImages(frames);
        vc->removeStaticFrameFromAnim(a);
        EXPECT_EQ(a.images(), left) << frames.join(",").toStdString();
    }
}

TEST_F(DeskTest, SwipeEndDecidesBetweenPokeRotationAndNothing)
{
    const QPointF qc = quib.center();
    const QPointF dc = dorv.center();
    const double y = qc.y();
    // none is the blank animation calm() plays, so a swipe that means nothing leaves it current.
    const auto none = vc->animBlankAnimation();
    struct Case
    {
        const char* what;
        QPointF from;
        QPointF to;
        EchopalViewController::AnimationPtr expected;
    };
    // The first two rows place the threshold: a drag of exactly 25 points is ignored, 25 across
    // and 1 down is just over it. The pair given to rotation picks the turn: leftward over Quib
    // gives (true, true), rightward over Dorv (false, false), along Quib's top edge (true, false).
    // One point above the edge misses the body.
    const Case cases[] = {
        {"exactly 25 points is not a swipe", qc, qc - QPointF(25, 0), none},
        {"just longer is, inside the body", qc, qc - QPointF(25, 1), vc->touches().rotation(true, true)},
        {"leftward across Quib",
         {quib.right() + 20, y},
         {quib.left() - 20, y},
         vc->touches().rotation(true, true)},
        {"rightward across Dorv",
         {dorv.left() - 20, y},
         {dorv.right() + 20, y},
         vc->touches().rotation(false, false)},
        {"vertical across Quib",
         {qc.x(), quib.top() - 20},
         {qc.x() + 10, quib.bottom() + 20},
         vc->touches().quibPoke()},
        {"diagonal, as high as wide, into Dorv",
         {dorv.left() - 10, y - 100},
         {dorv.left() + 90, y},
         vc->touches().dorvPoke()},
        {"across both from Dorv's side goes to Quib",
         {dorv.right() + 20, y},
         {quib.left() - 20, y},
         vc->touches().rotation(true, true)},
        {"across both from Quib's side goes to Dorv",
         {quib.left() - 20, y},
         {dorv.right() + 20, y},
         vc->touches().rotation(false, false)},
        {"along Quib's top edge",
         {quib.left() - 20, quib.top()},
         {quib.right() + 20, quib.top()},
         vc->touches().rotation(true, false)},
        {"parallel, one point above it",
         {quib.left() - 20, quib.top() - 1},
         {quib.right() + 20, quib.top() - 1},
         none},
        {"between the bodies", {quib.right() + 5, y}, {dorv.left() - 5, y}, none},
        {"both ends inside Dorv", dc, dc + QPointF(40, 5), vc->touches().rotation(false, false)},
    };
    // Every case starts from the calm desk, so the previous case's animation cannot decide this
    // one.
    for (const Case& c : cases) {
        calm();
        // The record carries the start point and didMove; the end point is passed as the last
        // argument.
        TouchS record;
        record.startPoint = c.from;
        record.didMove = true;
        vc->touchesInCharacterEndedAfterMoved(1, &record, c.to);
        // Pointers are compared, so the desk must play the very object rotation() or the poke
        // getter returns.
        EXPECT_EQ(vc->currAnimation(), c.expected.get())
            << c.what << ": "
            << (vc->currAnimation() ? vc->currAnimation()->imagesFolderName().toStdString() : "none");
    }
}

TEST_F(DeskTest, SecondSwipeTurnsAgainOnlyPastFrameFour)
{
    // rotation(true, true) gives the same object the desk plays, so its frame can be read while it
    // runs.
    const auto turn = vc->touches().rotation(true, true);
    auto* swipe = static_cast<SwipeRotateAnimation*>(turn.get());
    auto swipeLeft = [this] {
        TouchS record;
        record.startPoint = {quib.right() + 20, quib.center().y()};
        record.didMove = true;
        vc->touchesInCharacterEndedAfterMoved(1, &record, {quib.left() - 20, quib.center().y()});
    };
    calm();
    const double start = now();
    swipeLeft();
    ASSERT_EQ(vc->currAnimation(), turn.get());
    // A quarter second into the turn it is still before frame 5.
    advance(0.25);
    const int early = swipe->currentFrame();
    ASSERT_LT(early, 5);
    swipeLeft();
    // An early second swipe neither asks for a repeat nor rewinds the turn.
    EXPECT_FALSE(swipe->repeatAgain());
    EXPECT_GE(swipe->currentFrame(), early) << "an early second swipe restarted the turn";
    // 0.4 more seconds carry the turn past frame 4, where a swipe does set repeatAgain.
    advance(0.4);
    ASSERT_GE(swipe->currentFrame(), 5);
    swipeLeft();
    EXPECT_TRUE(swipe->repeatAgain());
    advance(4.0);
    // The turn went back to frame 0 at its restart frame 9: 9 + 16 frames instead of 16.
    ASSERT_EQ(count("animation-finish", "quib_rotate_right", start), 1);
    const auto finish = std::find_if(trace.begin(), trace.end(), [&](const auto& e) {
        return e.t >= start && e.kind == "animation-finish" && e.name == "quib_rotate_right";
    });
    // One start and one finish more than 2.3 s apart show the repeat happened inside a single
    // play, not as a second animation.
    EXPECT_GT(finish->t - start, 2.3);
    EXPECT_EQ(count("animation-start", "quib_rotate_right", start), 1);
}

TEST_F(DeskTest, TurnPassesAfterEachUtteranceAndBackToQuibOnResume)
{
    ListenTalkCycle* cycle = vc->listenTalk();
    struct Case
    {
        Anchor mode;
        QStringList reactions;
        Anchor nextMode;
        VoiceMode voice;
    };
    // After Quib speaks, Dorv reacts and takes the turn with the second voice; after Dorv, Quib
    // with the first.
    const Case cases[] = {
        {Anchor::Quib, {"dorv_scorn", "dorv_nodes"}, Anchor::Dorv, VoiceMode::SecondAnchor},
        {Anchor::Dorv, {"quib_rolleyes", "quib_yawn"}, Anchor::Quib, VoiceMode::FirstAnchor},
    };
    // Three rounds check that the turn keeps flipping and the reactions keep coming after each
    // pool has been drawn from repeatedly.
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            calm();
            vc->setAnimMode(c.mode);
            // characterTalkDidFinish returns true here and plays a reaction of the other anchor.
            EXPECT_TRUE(vc->characterTalkDidFinish());
            ASSERT_NE(vc->currAnimation(), nullptr);
            EXPECT_TRUE(c.reactions.contains(vc->currAnimation()->imagesFolderName()))
                << vc->currAnimation()->imagesFolderName().toStdString();
            EXPECT_EQ(vc->animMode(), c.nextMode);
            EXPECT_EQ(cycle->soundMode(), c.voice);
            // The talk animation and the cycle's voice must both follow the new anchor.
            EXPECT_EQ(vc->talkAnimation(),
                      c.nextMode == Anchor::Dorv ? vc->animTalkDorv() : vc->animTalkQuib());
            EXPECT_EQ(static_cast<SoundAnimation*>(cycle->voiceTalkAnimation()), vc->talkAnimation().get());
        }
    }

    // A poke that interrupts the talking anchor passes the turn.
    vc->playAnimation(vc->animations()[0]);
    vc->setAnimMode(Anchor::Quib);
    vc->playAnimation(vc->talkAnimation());
    ASSERT_EQ(vc->currAnimation(), vc->animTalkQuib().get());
    // Touching Quib while Quib talks plays Quib's poke and hands the turn to Dorv.
    vc->processCharacterTouchWithPoint(quib.center());
    EXPECT_EQ(vc->currAnimation(), vc->touches().quibPoke().get());
    EXPECT_EQ(vc->animMode(), Anchor::Dorv);
    // A poke while nobody talks leaves the turn alone.
    vc->processCharacterTouchWithPoint(dorv.center());
    EXPECT_EQ(vc->animMode(), Anchor::Dorv);

    // Every resume gives Quib the turn.
    for (Anchor mode : {Anchor::Quib, Anchor::Dorv}) {
        vc->setAnimMode(mode);
        // Pausing and resuming from either anchor resets the turn and the cycle's voice.
        vc->pauseAnimations();
        vc->resumeAnimations();
        EXPECT_EQ(vc->animMode(), Anchor::Quib);
        EXPECT_EQ(cycle->soundMode(), VoiceMode::FirstAnchor);
    }
}

TEST_F(DeskTest, DorvsButtonRepeatsTheGloveAndRepicksTheShotWithinItsWindow)
{
    // The cast reaches currentFrame, which the window checks below read.
    auto* box = static_cast<RepeatedAnimation*>(vc->actions().dorvBox().get());
    calm();
    const double start = now();
    vc->playAnimation(vc->actions().dorvBox());
    // After 1.25 s the glove is somewhere in frames 10 to 18, where a press repeats it.
    advance(1.25);
    // The glove's sound starts once, at its frame 9.
    EXPECT_EQ(count("sound", "quib_box_hit", start), 1);
    ASSERT_GT(box->currentFrame(), 9);
    ASSERT_LE(box->currentFrame(), 18);
    const int before = box->currentFrame();
    // A press while the glove plays keeps it current and sends it back to frame 9.
    vc->startDorvAction();
    EXPECT_EQ(vc->currAnimation(), box);
    advance(0.1);
    // Back to frame 9 (and on by the tick just taken), with the sound again.
    EXPECT_LT(box->currentFrame(), before);
    EXPECT_GE(box->currentFrame(), 10);
    EXPECT_EQ(count("sound", "quib_box_hit", start), 2);
    // Three seconds later it has finished once and the sound has not come a third time.
    advance(3.0);
    EXPECT_EQ(count("animation-finish", "dorv_box", start), 1);
    EXPECT_EQ(count("sound", "quib_box_hit", start), 2);

    // During the draw a press picks a new hit or miss straight away.
    calm();
    vc->playAnimation(vc->actions().dorvGun());
    // 0.3 s into the gun's 10-frame draw, a press must switch to the hit or the miss at once.
    advance(0.3);
    vc->startDorvAction();
    const SoundAnimation* shot = vc->currAnimation();
    EXPECT_TRUE(shot == vc->actions().dorvGunHit().get() || shot == vc->actions().dorvGunMiss().get());
}

#include "vellumcastviewcontroller_test.moc"
