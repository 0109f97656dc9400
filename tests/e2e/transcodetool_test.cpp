// The transcode tool when the reader of its reports goes away: it says so and finishes the
// conversion instead of dying of the broken pipe without a word.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, handed to posix_spawn so the tool runs with the same variables as the
// test.
extern char** environ;

TEST(TranscodeTool, AReaderThatLeavesIsToldAboutAndTheMovieIsStillMade)
{
    QTemporaryDir dir;
    // Twenty 64 x 48 JPEGs named f001.jpg to f020.jpg, each a different hue (i * 15), make the
    // image sequence that the f%03d pattern on the next lines reads back.
    for (int i = 1; i <= 20; ++i) {
        QImage frame(64, 48, QImage::Format_RGB32);
        frame.fill(QColor::fromHsv(i * 15, 200, 200));
        ASSERT_TRUE(frame.save(dir.filePath(QStringLiteral("f%1.jpg").arg(i, 3, 10, QLatin1Char('0')))));
    }
    const QByteArray program = VELLUMCAST_BIN_DIR "/transcode";
    const QByteArray frames = QFile::encodeName(dir.filePath("f%03d.jpg"));
    const QByteArray movie = QFile::encodeName(dir.filePath("out.mp4"));
    const QByteArray errors = QFile::encodeName(dir.filePath("stderr.txt"));
    // The image2 input at 10 frames a second is written as a 10-frame-a-second movie; -y lets it
    // overwrite out.mp4, and the list ends in nullptr as posix_spawn requires.
    std::vector<const char*> argv = {
        program.constData(), "-f",   "image2", "-r", "10", "-i", frames.constData(), "-r", "10", "-y",
        movie.constData(),   nullptr};

    int reports[2];
    ASSERT_EQ(::pipe(reports), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child the pipe's write end becomes stdout and both original ends are closed, so the
    // child holds no read end; stderr goes to a file so its words can be checked once it has
    // ended.
    posix_spawn_file_actions_adddup2(&actions, reports[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, reports[0]);
    posix_spawn_file_actions_addclose(&actions, reports[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr,
                                    const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The reader is gone before the first report.
    ::close(reports[0]);
    ::close(reports[1]);
    // The pipe's ends are closed before this assertion, so a failed spawn returns from the test
    // without leaving descriptors open.
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    // A death by signal, such as the broken pipe's, fails here and prints the signal's number.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    QFile said(dir.filePath("stderr.txt"));
    ASSERT_TRUE(said.open(QIODevice::ReadOnly));
    EXPECT_TRUE(said.readAll().contains("transcode: the reports cannot be written (Broken pipe)"));
    EXPECT_GT(QFileInfo(dir.filePath("out.mp4")).size(), 0);
}
