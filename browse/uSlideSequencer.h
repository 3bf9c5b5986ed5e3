#pragma once
// The order in which a slide-show player walks its images, without any window: wrapping at
// both ends, random picks, skipping images that cannot be shown and giving up after a run of
// failures as long as the list.
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class TSlideSequencer {
public:
    // Shows the image; false when it is missing or cannot be read.
    using Shower = std::function<bool(const QString& path)>;
    // A position from 0 to bound - 1.
    using RandomPick = std::function<int(int bound)>;
    enum class Outcome { Shown, Close };

    explicit TSlideSequencer(QStringList files = {}, bool random = false, RandomPick pick = {});

    // Shows the first slide (a random one in random order).
    Outcome Start(const Shower& show);
    // Goes to a position (any position in random order), wrapping at both ends, and moves on
    // past images that fail. Close when the list is empty or the failures in a row reach
    // the limit.
    Outcome ShowSlide(int index, const Shower& show);

    int Index() const { return m_index; }
    int Count() const { return int(m_files.size()); }
    int Failures() const { return m_failures; }
    // A run of this many failed images in a row closes the player: every listed image
    // gets its chance before the show gives up.
    int FailureLimit() const { return qMax(1, Count()); }
    const QStringList& Files() const { return m_files; }

private:
    QStringList m_files;
    bool m_random;
    RandomPick m_pick;
    int m_index = 0;
    int m_failures = 0;
};

// Where an image of the given size goes in an area: reduced proportionally (never enlarged)
// to fit with a 5-pixel margin when fit is set, centred when centre is set, else at the top
// left corner.
QRect SlideImageRect(QSize image, QSize area, bool centre, bool fit);
