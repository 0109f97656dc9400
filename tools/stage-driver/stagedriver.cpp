#include "stagedriver.h"

#include "touchreach.h"

#include "engine/framestore.h"
#include "engine/memimagecache.h"
#include "engine/soundanimation.h"
#include "gallery/mediaplayerview.h"

#include "platform/ffmpeg/ffmpegloader.h"
#include "platform/audio/audiodevices.h"
#include "platform/audio/wavfile.h"
#include "platform/foundation/backgroundwork.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/trace.h"
#include "platform/foundation/virtualscheduler.h"
#include "platform/services/analyticssink.h"
#include "platform/services/httptransfer.h"
#include "platform/services/reachability.h"
#include "platform/social/servicetransfers.h"
#include "platform/ui/application.h"
#include "platform/ui/singleinstance.h"
#include "platform/ui/stagewindow.h"
#include "recording/animrecording.h"
#include "recording/exporttrace.h"
#include "stage/echopalappdelegate.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <thread>

StageDriver::StageDriver() = default;

StageDriver::~StageDriver()
{
    platform::Trace::setSink({});
    if (m_host) {
        m_host->release();
    }
    m_delegate.reset();
    m_host.reset();
    // The application, the shared clock, scheduler and reachability go back as their scopes end,
    // after everything that used them.
}

void StageDriver::addOptions(QCommandLineParser& parser)
{
    parser.addOptions({
        {QStringLiteral("script"), QStringLiteral("The stage script to run."), QStringLiteral("FILE")},
        {QStringLiteral("out"),
         QStringLiteral("Where screenshots, trace.jsonl, analytics.jsonl, speaker.wav and (unless --home "
                        "says otherwise) the home folder go."),
         QStringLiteral("DIR")},
        {QStringLiteral("social-login"),
         QStringLiteral(
             "What the person at the browser does with the social network's login page: grant, refuse "
             "or ignore (default grant); nobrowser: no browser opens it."),
         QStringLiteral("ANSWER")},
        {QStringLiteral("window"),
         QStringLiteral("Show the stage scaled in a desktop window of this size, as the program does; "
                        "the script's X Y are then the window's pixels and screenshots show the window."),
         QStringLiteral("WIDTHxHEIGHT")},
    });
    ProgramOptions::addTo(parser);
}

platform::Result<> StageDriver::configure(const QCommandLineParser& parser)
{
    if (auto read = m_options.read(parser); !read) {
        return read;
    }
    if (!parser.positionalArguments().isEmpty()) {
        return platform::failure(
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().constFirst()));
    }
    if (parser.isSet(QStringLiteral("window"))) {
        const QStringList wh = parser.value(QStringLiteral("window")).split(QLatin1Char('x'));
        bool okW = false;
        bool okH = false;
        m_windowSize = wh.size() == 2 ? QSize(wh[0].toInt(&okW), wh[1].toInt(&okH)) : QSize();
        if (!okW || !okH || m_windowSize.width() < 160 || m_windowSize.height() < 120 ||
            m_windowSize.width() > 8192 || m_windowSize.height() > 8192) {
            return platform::failure(
                QStringLiteral("--window takes WIDTHxHEIGHT between 160x120 and 8192x8192, not \"%1\"")
                    .arg(parser.value(QStringLiteral("window"))));
        }
    }
    if (parser.isSet(QStringLiteral("social-login"))) {
        const auto answer = SocialLoginFollower::parseAnswer(parser.value(QStringLiteral("social-login")));
        if (!answer) {
            return platform::failure(
                QStringLiteral("--social-login takes grant, refuse, ignore or nobrowser, not \"%1\"")
                    .arg(parser.value(QStringLiteral("social-login"))));
        }
        m_socialLogin.setAnswer(*answer);
    }
    const QString script = parser.value(QStringLiteral("script"));
    m_out = parser.value(QStringLiteral("out"));
    if (script.isEmpty() || m_out.isEmpty()) {
        return platform::failure(QStringLiteral("--script FILE and --out DIR are needed"));
    }
    if (auto loaded = m_script.load(script); !loaded) {
        return loaded;
    }
    m_out = QDir(m_out).absolutePath();
    if (QFileInfo(m_out).exists() && !QFileInfo(m_out).isDir()) {
        return platform::failure(QStringLiteral("--out %1 is not a folder").arg(m_out));
    }
    if (!QDir().mkpath(m_out)) {
        return platform::failure(QStringLiteral("--out %1 cannot be created").arg(m_out));
    }
    // Unless told otherwise, the home folder goes into the output, there is no microphone and
    // the speaker is written to speaker.wav.
    if (!parser.isSet(QStringLiteral("home"))) {
        m_options.home = m_out + QStringLiteral("/home");
    }
    if (!parser.isSet(QStringLiteral("audio-in"))) {
        m_options.audioIn = QStringLiteral("none");
    }
    if (!parser.isSet(QStringLiteral("audio-out"))) {
        m_options.audioOut = QStringLiteral("wav:") + m_out + QStringLiteral("/speaker.wav");
    }
    if (!parser.isSet(QStringLiteral("seed"))) {
        m_options.seed = 1;
        m_options.seedGiven = true;
    }

    m_clock = std::make_unique<platform::VirtualClock>();
    m_scheduler = std::make_unique<platform::VirtualScheduler>(*m_clock);
    m_reachability = std::make_unique<platform::FakeReachability>();
    m_clockScope.emplace(*m_clock);
    m_schedulerScope.emplace(*m_scheduler);
    // The show's time runs far ahead of the wall's, but the servers are real: one is ended as slow
    // or silent only when it truly was.
    platform::HttpTransfer::setAlsoWaitRealTime(true);
    m_reachabilityScope.emplace(*m_reachability);
    m_mediaPickerScope.emplace(m_mediaPicker);
    return m_options.apply();
}

platform::Result<> StageDriver::claimHome()
{
    const QString guarded = platform::Paths::preferences();
    m_instance = std::make_unique<platform::SingleInstance>(guarded);
    switch (m_instance->claim()) {
    case platform::SingleInstance::Claim::Owner:
    case platform::SingleInstance::Claim::Unguarded:
        return {};
    case platform::SingleInstance::Claim::HandedOver:
    case platform::SingleInstance::Claim::Busy:
        break;
    }
    return platform::failure(
        QStringLiteral(
            "the program already runs on this home (%1); close it first, or give the driver another --home")
            .arg(QDir::toNativeSeparators(m_options.home.isEmpty() ? guarded : m_options.home)));
}

void StageDriver::writeTrace(const QString& kind, const QString& name)
{
    if (!m_trace.isOpen()) {
        return;
    }
    // Microseconds are plenty, and spare the reader the rounding noise of large time stamps.
    const double t = std::round((m_clock->now() - m_origin) * 1e6) / 1e6;
    QJsonObject line{{"t", t}, {"event", kind}, {"name", name}};
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    if (m_trace.write(bytes) != bytes.size()) {
        m_traceFailed = true;
    }
}

int StageDriver::run()
{
    m_origin = m_clock->now();
    QFile::remove(m_out + QStringLiteral("/analytics.jsonl"));
    auto& analytics = platform::AnalyticsSink::shared();
    analytics.setLogPath(m_out + QStringLiteral("/analytics.jsonl"));
    analytics.setTimeOrigin(m_origin);
    m_trace.setFileName(m_out + QStringLiteral("/trace.jsonl"));
    // Unbuffered, so that a full disk shows at the write that failed.
    if (!m_trace.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        std::fprintf(stderr, "stage-driver: cannot write %s\n", qPrintable(m_trace.fileName()));
        return 1;
    }
    platform::Trace::setSink([this](const QString& kind, const QString& name) { writeTrace(kind, name); });

    m_delegate = std::make_unique<EchopalAppDelegate>();
    m_delegate->setRedirectOutput(false);
    auto& app = platform::Application::shared();
    // Links the program opens (the store's review page, a video page) only go into the trace:
    // a headless run opens no browser. The social network's login page is answered by the
    // driver itself.
    app.setUrlOpener([this](const QUrl& url) {
        if (SocialLoginFollower::isLoginPage(url)) {
            m_socialLogin.follow(url);
            return m_socialLogin.opensPage();
        }
        return true;
    });
    app.setDelegate(m_delegate.get());
    if (m_windowSize.isValid()) {
        m_host = std::make_unique<platform::StageWindow>();
        app.setWindowPresenter([this](QWidget* stage) -> QWidget* {
            m_host->present(stage);
            return m_host.get();
        });
    }
    app.launch(m_options.launchOptions());
    if (m_host) {
        m_host->resize(m_windowSize);
        m_host->show();
        QCoreApplication::processEvents();
    }

    for (const StageEvent& event : m_script.events()) {
        advanceTo(m_origin + event.time);
        if (const auto executed = execute(event); !executed) {
            std::fprintf(stderr, "stage-driver: line %d: %s\n", event.line,
                         qPrintable(executed.errorMessage()));
            (void)finish();
            return 1;
        }
        if (m_finished) {
            break;
        }
    }
    return finish() ? 0 : 1;
}

void StageDriver::advanceTo(double t)
{
    waitForBackgroundWork();
    while (m_clock->now() < t - 1e-9) {
        m_scheduler->advanceTo(std::min(t, m_clock->now() + kStep));
        deliverPostedEvents();
        waitForMediaLoads();
        waitForBackgroundWork();
        waitForServiceTransfers();
    }
    m_scheduler->advanceTo(t);
    deliverPostedEvents();
}

void StageDriver::deliverPostedEvents()
{
    QCoreApplication::processEvents();
    // The program's event loop deletes what was handed to deleteLater() as soon as it has control
    // again. The driver runs no loop, and Qt keeps a deletion asked for outside every loop (as the
    // clock's timers here ask it) for a loop that never starts: every view the stage replaced,
    // the TV at each return from the share menu, would stay until the end. Nothing of the
    // program is under way here, so they go now, as they would in the program.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void StageDriver::waitForMediaLoads()
{
    // A video loads in real time while the show's time stands still, so a scene sees the same
    // moment however fast the machine is; a load that never ends stops holding time after 10 s.
    QElapsedTimer waited;
    waited.start();
    while (MediaPlayerView::loadsInFlight() > 0 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

void StageDriver::waitForServiceTransfers()
{
    // An upload to the local stand-in takes no time in the show. One the stand-in holds up (a
    // scene that stops an upload midway) releases the clock after 3 s, until it ends.
    if (platform::ServiceTransfers::pending() == 0) {
        m_transfersHeld = false;
        return;
    }
    if (m_transfersHeld) {
        return;
    }
    QElapsedTimer waited;
    waited.start();
    while (platform::ServiceTransfers::pending() > 0) {
        if (waited.elapsed() > 3000) {
            m_transfersHeld = true;
            return;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
}

void StageDriver::waitForBackgroundWork()
{
    // The clock stands still while a movie is made: the script sees it take no time, however
    // fast the machine. Work that never ends stops holding time after two minutes.
    QElapsedTimer waited;
    waited.start();
    while (platform::BackgroundWork::pending() > 0 && waited.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

QWidget* StageDriver::named(const QString& name) const
{
    QWidget* window = m_delegate->window();
    if (!window) {
        return nullptr;
    }
    if (window->objectName() == name) {
        return window;
    }
    // The one a finger can reach first, then a visible one: screens may keep hidden widgets of
    // the same name, and an alert over another has buttons of the same names.
    const auto all = window->findChildren<QWidget*>(name);
    for (QWidget* w : all) {
        if (touchreach::pointOn(window, w)) {
            return w;
        }
    }
    for (QWidget* w : all) {
        if (w->isVisible()) {
            return w;
        }
    }
    return all.isEmpty() ? nullptr : all.first();
}

platform::Result<> StageDriver::scrollIntoSight(QWidget* view, const QString& verb)
{
    QWidget* window = m_delegate->window();
    // A screen may take the view away while its list scrolls: the caller tells that.
    const QPointer<QWidget> alive = view;
    // A list holds far fewer rows than this many notches of the wheel.
    constexpr int kMostNotches = 1000;
    for (int notch = 0; notch < kMostNotches && alive; ++notch) {
        QPointer<QAbstractScrollArea> list = touchreach::listHiding(view);
        if (!list || !view->isVisible()) {
            return {};
        }
        // The wheel turns where the pointer is over the list, as for a person.
        const auto over = touchreach::pointOn(window, list->viewport());
        if (!over) {
            return platform::failure(
                QStringLiteral("cannot %1 %2: it is out of sight in %3, which cannot be scrolled: %4")
                    .arg(verb, view->objectName(), touchreach::describe(list), over.errorMessage()));
        }
        const QScrollBar* bar = list->verticalScrollBar();
        const int before = bar->value();
        wheel(*over, touchreach::scrollDirection(list, view));
        if (!list || bar->value() == before) {
            // The list is at its end: what is in sight now is all a person gets.
            return {};
        }
    }
    return {};
}

platform::Result<QPointF> StageDriver::reach(QWidget* view, const QString& verb)
{
    QPointer<QWidget> guard = view;
    const QString name = view->objectName();
    if (auto scrolled = scrollIntoSight(view, verb); !scrolled) {
        return platform::failure(scrolled.errorMessage());
    }
    if (!guard) {
        return platform::failure(
            QStringLiteral("cannot %1 %2: it went away while its list scrolled").arg(verb, name));
    }
    const auto point = touchreach::pointOn(m_delegate->window(), view);
    if (!point) {
        return platform::failure(QStringLiteral("cannot %1 %2: %3").arg(verb, name, point.errorMessage()));
    }
    return toInput(QPointF(*point));
}

bool StageDriver::fingerIsOn(const QString& name) const
{
    if (!m_fingerIsDown) {
        return false;
    }
    if (m_touchedName == name) {
        return true;
    }
    for (const QWidget* w = m_touched; w; w = w->parentWidget()) {
        if (w->objectName() == name) {
            return true;
        }
    }
    return false;
}

void StageDriver::fingerDown(QPointF at, const QString& name)
{
    m_fingerIsDown = true;
    m_fingerAt = at;
    m_touchedName = name;
    QWidget* window = m_delegate->window();
    const QPointF stagePoint = m_host ? m_host->toStage(at) : at;
    m_touched = window ? window->childAt(stagePoint.toPoint()) : nullptr;
}

QPointF StageDriver::toInput(QPointF stagePoint) const
{
    return m_host ? m_host->fromStage(stagePoint) : stagePoint;
}

void StageDriver::mouse(int type, QPointF point)
{
    if (m_host) {
        // Through the window, as a person's pointer comes: the window maps it to the stage.
        QWidget* viewport = m_host->viewport();
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(QEvent::Type(type), point, point, viewport->mapToGlobal(point), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
        QCoreApplication::processEvents();
        return;
    }
    QWidget* window = m_delegate->window();
    if (!window) {
        return;
    }
    QWidget* target = m_pressed;
    if (type == QEvent::MouseButtonPress || !target) {
        target = window->childAt(point.toPoint());
        if (!target) {
            target = window;
        }
    }
    const QPointF local = target->mapFrom(window, point.toPoint());
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(QEvent::Type(type), local, point, window->mapToGlobal(point), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    if (type == QEvent::MouseButtonPress) {
        m_pressed = target;
    } else if (type == QEvent::MouseButtonRelease) {
        m_pressed = nullptr;
    }
    QCoreApplication::processEvents();
}

void StageDriver::wheel(QPoint stagePoint, int direction)
{
    // One notch is 120 eighths of a degree; turning it towards oneself scrolls down.
    const QPoint angle(0, direction > 0 ? -120 : 120);
    QWidget* window = m_delegate->window();
    QWidget* target = window->childAt(stagePoint);
    if (!target) {
        target = window;
    }
    // The wheel goes to the view under the pointer and on to the views that hold it until one
    // takes it, as the system hands on a person's wheel (an event sent from here would stop at
    // the first view).
    QPointF local = target->mapFrom(window, stagePoint);
    const QPointF global = window->mapToGlobal(QPointF(stagePoint));
    for (QWidget* w = target; w; w = w->parentWidget()) {
        QWheelEvent event(local, global, QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        event.ignore();
        QApplication::sendEvent(w, &event);
        if (event.isAccepted() || w == window) {
            break;
        }
        local += w->pos();
    }
    QCoreApplication::processEvents();
}

platform::Result<> StageDriver::execute(const StageEvent& e)
{
    auto& app = platform::Application::shared();
    const QString& c = e.command;
    auto point = [&] { return QPointF(e.args[0].toDouble(), e.args[1].toDouble()); };
    auto widget = [&]() -> platform::Result<QWidget*> {
        if (QWidget* w = named(e.args[0])) {
            return w;
        }
        return platform::failure(QStringLiteral("no view named %1").arg(e.args[0]));
    };
    // Where a finger reaches the view the event names.
    auto reachNamed = [&]() -> platform::Result<QPointF> {
        const auto w = widget();
        if (!w) {
            return platform::failure(w.errorMessage());
        }
        return reach(*w, c);
    };

    if (c == "tap") {
        QPointF p;
        if (e.args.size() == 1) {
            const auto reached = reachNamed();
            if (!reached) {
                return platform::failure(reached.errorMessage());
            }
            p = *reached;
        } else {
            p = point();
        }
        mouse(QEvent::MouseButtonPress, p);
        advanceTo(m_clock->now() + 0.05);
        mouse(QEvent::MouseButtonRelease, p);
        m_fingerIsDown = false;
    } else if (c == "touch-down") {
        fingerDown(point(), QString());
        mouse(QEvent::MouseButtonPress, point());
    } else if (c == "touch-move") {
        m_fingerAt = point();
        mouse(QEvent::MouseMove, point());
    } else if (c == "touch-up") {
        m_fingerIsDown = false;
        mouse(QEvent::MouseButtonRelease, point());
    } else if (c == "swipe") {
        const auto found = widget();
        if (!found) {
            return platform::failure(found.errorMessage());
        }
        QWidget* w = *found;
        const QRectF r(toInput(QPointF(w->mapTo(m_delegate->window(), QPoint(0, 0)))),
                       toInput(QPointF(w->mapTo(m_delegate->window(), QPoint(w->width(), w->height())))));
        const QPointF centre = r.center();
        const double margin = 20;
        QPointF from;
        QPointF to;
        const QString& dir = e.args[1];
        if (dir == "left") {
            from = {r.right() + margin, centre.y()};
            to = {r.left() - margin, centre.y()};
        } else if (dir == "right") {
            from = {r.left() - margin, centre.y()};
            to = {r.right() + margin, centre.y()};
        } else if (dir == "up") {
            from = {centre.x(), r.bottom() + margin};
            to = {centre.x(), r.top() - margin};
        } else {
            from = {centre.x(), r.top() - margin};
            to = {centre.x(), r.bottom() + margin};
        }
        // A quick drag: ten moves over 0.15 s.
        mouse(QEvent::MouseButtonPress, from);
        constexpr int kSteps = 10;
        for (int i = 1; i <= kSteps; ++i) {
            advanceTo(m_clock->now() + 0.015);
            mouse(QEvent::MouseMove, from + (to - from) * (double(i) / kSteps));
        }
        mouse(QEvent::MouseButtonRelease, to);
    } else if (c == "press") {
        const auto reached = reachNamed();
        if (!reached) {
            return platform::failure(reached.errorMessage());
        }
        fingerDown(*reached, e.args[0]);
        mouse(QEvent::MouseButtonPress, *reached);
    } else if (c == "release") {
        // The finger lifts where it is, and the view it went down on hears it, even when an
        // alert or a screen came up over that view meanwhile.
        if (!fingerIsOn(e.args[0])) {
            return platform::failure(
                QStringLiteral("cannot release %1: no finger is down on it").arg(e.args[0]));
        }
        m_fingerIsDown = false;
        mouse(QEvent::MouseButtonRelease, m_fingerAt);
    } else if (c == "screenshot") {
        QString path = e.args[0];
        if (QFileInfo(path).isRelative()) {
            path = m_out + QLatin1Char('/') + path;
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        QWidget* shown = m_host ? static_cast<QWidget*>(m_host.get()) : m_delegate->window();
        if (!shown || !shown->grab().save(path)) {
            return platform::failure(QStringLiteral("cannot write the screenshot %1").arg(path));
        }
        std::printf("screenshot: %s\n", qPrintable(path));
        std::fflush(stdout);
    } else if (c == "key") {
        const QKeySequence sequence(e.args[0]);
        QWidget* target = m_host ? static_cast<QWidget*>(m_host.get()) : m_delegate->window();
        if (sequence.isEmpty() || sequence[0].key() == Qt::Key_unknown || !target) {
            return platform::failure(QStringLiteral("unknown key %1").arg(e.args[0]));
        }
        const QKeyCombination key = sequence[0];
        // Where a person's key goes: the widget with the keyboard focus in the active window,
        // else that window; what the widget does not take goes on to its parents from there.
        QWidget* window = QApplication::activeWindow() ? QApplication::activeWindow() : target;
        // A press that closes a screen may take the widget with it before the release.
        const QPointer<QWidget> receiver = window->focusWidget() ? window->focusWidget() : window;
        for (auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key.key(), key.keyboardModifiers());
            if (receiver) {
                QApplication::sendEvent(receiver, &event);
            }
        }
        QCoreApplication::processEvents();
        // A key that closed the window ends the show, as it ends the program.
        if (!target->isVisible()) {
            m_finished = true;
        }
    } else if (c == "resign-active") {
        app.resignActive();
    } else if (c == "become-active") {
        app.becomeActive();
    } else if (c == "terminate") {
        app.terminate();
    } else if (c == "memory-warning") {
        app.receiveMemoryWarning();
    } else if (c == "unplug-microphone" || c == "plug-in-microphone") {
        // The program learns of it as of a real device: from its audio session's next look.
        platform::AudioDevices::setInputUnplugged(c == "unplug-microphone");
    } else if (c == "memory") {
        traceMemory(e.args[0]);
    } else if (c == "quit") {
        m_finished = true;
    } else if (c == "export-movie") {
        exportMovie(e.args[0] == "mp4");
    } else if (c == "type") {
        const auto found = widget();
        if (!found) {
            return platform::failure(found.errorMessage());
        }
        QWidget* w = *found;
        if (auto* line = qobject_cast<QLineEdit*>(w)) {
            line->setFocus();
            line->selectAll();
            line->insert(e.args[1]);
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
            text->setFocus();
            text->selectAll();
            text->insertPlainText(e.args[1]);
        } else {
            return platform::failure(QStringLiteral("%1 is not a text field").arg(e.args[0]));
        }
        QCoreApplication::processEvents();
    } else if (c == "dump-recording") {
        return dumpRecording();
    } else if (c == "pick-file" || c == "cancel-file") {
        std::optional<QString> file;
        if (c == "pick-file") {
            file = QFileInfo(e.args[0]).absoluteFilePath();
        }
        if (!m_mediaPicker.choose(file)) {
            return platform::failure(QStringLiteral("no file dialog is open"));
        }
        // The answer comes after the dialog has gone, as a person's choice does.
        advanceTo(m_clock->now() + kStep);
    }
    return {};
}

void StageDriver::traceMemory(const QString& label)
{
    // The kernel's own figures: what the process holds now and the most it ever held.
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 rss = -1;
    qint64 peak = -1;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            const qint64 kib = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            if (line.startsWith("VmRSS:")) {
                rss = kib;
            } else if (line.startsWith("VmHWM:")) {
                peak = kib;
            }
        }
    }
    // What the two picture caches hold of it, how many views are alive (a view the stage let go of
    // and that stayed would add to them), and which of FFmpeg's libraries were opened.
    const MemImageCache* images = SoundAnimation::sharedImageCache();
    const QStringList ffmpeg = platform::ffmpeg::loadedLibraries();
    platform::Trace::event(
        QStringLiteral("memory"),
        QStringLiteral("%1 rss_kib=%2 peak_kib=%3 frames_kib=%4 images_kib=%5 widgets=%6 ffmpeg=%7")
            .arg(label)
            .arg(rss)
            .arg(peak)
            .arg(SoundAnimation::shownFrameStore().currentBytes() / 1024)
            .arg(images ? images->currentBytes() / 1024 : 0)
            .arg(QApplication::allWidgets().size())
            .arg(ffmpeg.isEmpty() ? QStringLiteral("none") : ffmpeg.join(',')));
}

namespace {
// Traces the export's progress as the share screen would show it.
class ExportProgress : public AnimRecordingDelegate
{
  public:
    void updateConvertProgress(float progress) override { ExportTrace::progress(double(progress)); }
};
} // namespace

void StageDriver::exportMovie(bool mp4)
{
    AnimRecording* rec = AnimRecording::sharedRecording();
    // mp4 is the kind the program makes by itself; a movie of the other kind made earlier in
    // the run does not stand for the one asked now.
    if (!m_programMakesMp4) {
        m_programMakesMp4 = rec->isFFmpegVideo();
    }
    rec->setIsFFmpegVideo(mp4 && *m_programMakesMp4);
    if (rec->isVideoProcessed() && rec->processedVideoPath() != rec->videoRecordingPath()) {
        rec->setIsVideoProcessed(false);
    }
    ExportProgress progress;
    platform::Result<> result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = rec->writeFilesForVideoEncoding(&progress);
        done.store(true);
    });
    // The main thread stays free while the export runs: progress reaches it as it comes.
    while (!done.load()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    worker.join();
    QCoreApplication::processEvents();
    rec->setDelegate(nullptr);
    if (result) {
        ExportTrace::succeeded();
    } else {
        ExportTrace::failed(result.error().message);
    }
}

platform::Result<> StageDriver::dumpRecording()
{
    const AnimRecording* rec = AnimRecording::sharedRecording();
    QJsonArray frames;
    for (const AnimLayeredImage& frame : rec->imagePaths()) {
        QJsonArray layers;
        for (const AnimRecordingImage& e : frame.layeredImages()) {
            layers.append(QJsonObject{{"layer", e.layerIndex},
                                      {"path", e.imagePath ? QJsonValue(*e.imagePath) : QJsonValue()},
                                      {"x", e.imagePosition.x()},
                                      {"y", e.imagePosition.y()},
                                      {"boxWidth", e.imageBox.width()},
                                      {"boxHeight", e.imageBox.height()},
                                      {"opacity", double(e.imageOpacity)}});
        }
        frames.append(QJsonObject{{"base", frame.baseImagePath()}, {"layers", layers}});
    }
    QFile json(m_out + QStringLiteral("/recording.json"));
    const QJsonObject doc{
        {"recordingTime", rec->recordingTime()}, {"samples", rec->currentAudioFrame()}, {"frames", frames}};
    if (!json.open(QIODevice::WriteOnly) || json.write(QJsonDocument(doc).toJson()) < 0) {
        return platform::failure(QStringLiteral("cannot write %1").arg(json.fileName()));
    }
    const auto wav = platform::WavFile::write(m_out + QStringLiteral("/recording.wav"), rec->audioBuffer(),
                                              std::size_t(rec->currentAudioFrame()), platform::AudioFormat{});
    if (!wav) {
        return platform::failure(wav.error().message);
    }
    return {};
}

bool StageDriver::finish()
{
    platform::Application::shared().terminate();
    QCoreApplication::processEvents();
    // Every output counts: a run whose pictures, sound or logs did not reach the disk failed.
    bool ok = true;
    if (const auto flushed = platform::AudioDevices::flushCapture(); !flushed) {
        std::fprintf(stderr, "stage-driver: %s\n", qPrintable(flushed.error().message));
        ok = false;
    }
    platform::Trace::setSink({});
    m_trace.close();
    if (m_traceFailed || m_trace.error() != QFileDevice::NoError) {
        std::fprintf(stderr, "stage-driver: could not write %s\n", qPrintable(m_trace.fileName()));
        ok = false;
    }
    if (const int lost = platform::AnalyticsSink::shared().writeFailures(); lost > 0) {
        std::fprintf(stderr, "stage-driver: %d event(s) could not be written to %s\n", lost,
                     qPrintable(platform::AnalyticsSink::shared().logPath()));
        ok = false;
    }
    return ok;
}
