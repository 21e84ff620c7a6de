/*
 * Plays one local audio file through Qt Multimedia, turning QMediaPlayer's background loading into
 * a constructor that either returns with the file loaded or throws. After that the methods pass
 * straight on to the player, converting between its whole milliseconds and the seconds of the
 * interface.
 */
#include "VondrelMac/Playback/QtAudioPlayer.h"

#include <QAudioOutput>
#include <QEventLoop>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

#include <stdexcept>

namespace vondrel {

void QtAudioPlayer::chooseBackend()
{
    // The FFmpeg backend decodes with the same libraries as the rest of the
    // program and needs no further plugins.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

QtAudioPlayer::QtAudioPlayer(std::filesystem::path file, std::chrono::milliseconds timeout)
    : url_(std::move(file))
    , output_(std::make_unique<QAudioOutput>())
    , player_(std::make_unique<QMediaPlayer>())
{
    // The player only borrows the output. output_ is declared before player_, so the player is
    // destroyed first and never points at an output that is gone.
    player_->setAudioOutput(output_.get());

    // Loading runs in the background: wait here so that a file the player
    // cannot play fails now, and the duration is known once this returns.
    QEventLoop loop;
    QString failure;
    const auto settled = [this] {
        const auto status = player_->mediaStatus();
        return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia || status == QMediaPlayer::InvalidMedia;
    };
    // With the loop as context object, these connections, whose lambdas refer to locals, end with
    // the constructor. They are made before setSource so that no early signal is missed.
    QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, &loop, [&] {
        if (settled())
            loop.quit();
    });
    QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, &loop, [&](QMediaPlayer::Error, const QString& text) {
        failure = text;
        loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    player_->setSource(QUrl::fromLocalFile(QString::fromStdString(url_.string())));
    // A quit() that comes before exec() has no effect, so a source that settled or failed within
    // setSource must skip the loop, or it would wait out the whole timeout.
    if (!settled() && failure.isEmpty())
        loop.exec();

    // The first reason found wins: the signal's text, then the player's stored error, then the
    // invalid status, and the timeout last.
    if (failure.isEmpty() && player_->error() != QMediaPlayer::NoError)
        failure = player_->errorString();
    if (failure.isEmpty() && player_->mediaStatus() == QMediaPlayer::InvalidMedia)
        failure = "The file is not audio that can be played.";
    if (failure.isEmpty() && !settled())
        failure = "The file did not load in time.";
    if (!failure.isEmpty())
        throw std::runtime_error("The file \"" + url_.filename().string() + "\" couldn't be opened: " + failure.toStdString());
}

QtAudioPlayer::~QtAudioPlayer()
{
    player_->stop();
}

void QtAudioPlayer::play()
{
    player_->play();
}

void QtAudioPlayer::pause()
{
    player_->pause();
}

void QtAudioPlayer::stop()
{
    player_->stop();
}

double QtAudioPlayer::currentTime() const
{
    return static_cast<double>(player_->position()) / 1000.0;
}

void QtAudioPlayer::setCurrentTime(double seconds)
{
    // The cast cuts off fractions of a millisecond: 1.2345 s becomes position 1234.
    player_->setPosition(static_cast<qint64>(seconds * 1000.0));
}

double QtAudioPlayer::duration() const
{
    return static_cast<double>(player_->duration()) / 1000.0;
}

bool QtAudioPlayer::isPlaying() const
{
    return player_->playbackState() == QMediaPlayer::PlayingState;
}

} // namespace vondrel
