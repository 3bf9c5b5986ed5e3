// Plays a sound file once, on the GUI thread's event loop; the effect deletes itself when it
// has played, failed, or never got ready within two minutes (no audio device).
#include <QCoreApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

extern "C" Q_DECL_EXPORT void VistrelPlaySoundFile(const QString& path)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !QFileInfo(path).isFile())
        return;
    auto* effect = new QSoundEffect(app);
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() == QSoundEffect::Ready)
            effect->play();
        else if (effect->status() == QSoundEffect::Error)
            effect->deleteLater();
    });
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying())
            effect->deleteLater();
    });
    QTimer::singleShot(120000, effect, &QObject::deleteLater);
    effect->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}
