#pragma once

#include "socialloginfollower.h"
#include "stagescript.h"

#include "platform/foundation/clock.h"
#include "platform/foundation/result.h"
#include "platform/foundation/scheduler.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/media/fake/fakemediapicker.h"
#include "platform/services/reachability.h"
#include "platform/ui/application.h"
#include "stage/programoptions.h"

#include <QFile>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class EchopalAppDelegate;
class QCommandLineParser;
class QWidget;
namespace platform {
class SingleInstance;
class VirtualClock;
class VirtualScheduler;
class StageWindow;
} // namespace platform

// Runs the whole program headless on the virtual clock from a script, and writes what a person
// would see and hear into an output folder: screenshots, trace.jsonl (animations, sounds,
// screens and alerts), analytics.jsonl, the speaker's sound and the home folder.
class StageDriver
{
  public:
    StageDriver();
    ~StageDriver();

    // Declares the driver's options: the program's plus --script FILE and --out DIR.
    static void addOptions(QCommandLineParser& parser);
    // Reads them from a parser that has parsed the arguments.
    [[nodiscard]] platform::Result<> configure(const QCommandLineParser& parser);
    // Takes the home as the program does; fails when another copy runs on it.
    [[nodiscard]] platform::Result<> claimHome();
    // Runs the script; the exit status of the driver.
    int run();

    // How far virtual time moves between deliveries of posted events.
    static constexpr double kStep = 0.01;

  private:
    void advanceTo(double t);
    // Delivers what was posted, and deletes what was handed to deleteLater(), as the program's
    // event loop does between two of its events.
    void deliverPostedEvents();
    void waitForMediaLoads();
    void waitForBackgroundWork();
    void waitForServiceTransfers();
    [[nodiscard]] platform::Result<> execute(const StageEvent& event);
    void mouse(int type, QPointF point);
    // One notch of a mouse wheel at a point of the stage: +1 scrolls further down.
    void wheel(QPoint stagePoint, int direction);
    [[nodiscard]] QWidget* named(const QString& name) const;
    // Where a person's finger can touch `view` for `verb` (press, tap), in the script's
    // coordinates, after scrolling the list it sits in to bring it into sight; the reason when
    // no finger can.
    [[nodiscard]] platform::Result<QPointF> reach(QWidget* view, const QString& verb);
    // Scrolls, as a person does with the wheel, every list that holds `view` out of sight.
    [[nodiscard]] platform::Result<> scrollIntoSight(QWidget* view, const QString& verb);
    // Whether the finger that is down went down on a view named `name` (or inside one).
    [[nodiscard]] bool fingerIsOn(const QString& name) const;
    void fingerDown(QPointF at, const QString& name);
    [[nodiscard]] QPointF toInput(QPointF stagePoint) const;
    // Ends the show and closes the outputs; false when one of them could not be written.
    [[nodiscard]] bool finish();
    void writeTrace(const QString& kind, const QString& name);
    // The recorded show as a movie, made on a thread of its own as the share screen makes it.
    void exportMovie(bool mp4);
    // The recorded show's frame list (recording.json) and soundtrack (recording.wav).
    [[nodiscard]] platform::Result<> dumpRecording();
    // Traces the process's resident and peak memory under LABEL ("memory" events), for the footprint
    // benchmark.
    void traceMemory(const QString& label);

    ProgramOptions m_options;
    StageScript m_script;
    QString m_out;
    // The home's lock, held as the program holds it, until everything else is gone.
    std::unique_ptr<platform::SingleInstance> m_instance;
    std::unique_ptr<platform::VirtualClock> m_clock;
    std::unique_ptr<platform::VirtualScheduler> m_scheduler;
    std::unique_ptr<platform::FakeReachability> m_reachability;
    // The file dialog, answered by the script.
    platform::FakeMediaPicker m_mediaPicker;
    // Declared after what they install and before what uses them: teardown follows.
    std::optional<platform::ScopedShared<platform::Clock>> m_clockScope;
    std::optional<platform::ScopedShared<platform::Scheduler>> m_schedulerScope;
    std::optional<platform::ScopedShared<platform::Reachability>> m_reachabilityScope;
    std::optional<platform::ScopedShared<platform::MediaPicker>> m_mediaPickerScope;
    // The driver's own application, forgotten (delegate, flags) when the driver goes.
    platform::ScopedShared<platform::Application> m_application;
    std::unique_ptr<platform::StageWindow> m_host;
    std::unique_ptr<EchopalAppDelegate> m_delegate;
    QSize m_windowSize;
    QFile m_trace;
    bool m_traceFailed = false;
    double m_origin = 0;
    // The view under a finger that is down; a screen may delete it before the finger lifts.
    QPointer<QWidget> m_pressed;
    // The finger: whether it is down, where it is (the script's coordinates), the view it went
    // down on and the name that view was pressed by.
    bool m_fingerIsDown = false;
    QPointF m_fingerAt;
    QPointer<QWidget> m_touched;
    QString m_touchedName;
    bool m_finished = false;
    // A transfer the stand-in holds up no longer holds the clock.
    bool m_transfersHeld = false;
    // Whether the program, left to itself, exports MPEG-4 (known at the first export-movie).
    std::optional<bool> m_programMakesMp4;
    // The person at the browser when the program asks for a social-network login.
    SocialLoginFollower m_socialLogin;
};
