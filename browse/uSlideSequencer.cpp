/*
 * Walks a list of image paths and works out where a picture goes in its area. The caller's
 * function does the showing, and its answer decides whether the walk stops there or goes on.
 */
#include "uSlideSequencer.h"

#include <QRandomGenerator>
#include <cmath>

#include "foundation/uImageIO.h"

TSlideSequencer::TSlideSequencer(QStringList files, bool random, RandomPick pick)
    : m_files(std::move(files)), m_random(random), m_pick(std::move(pick))
{
    if (!m_pick)
        m_pick = [](int bound) { return int(QRandomGenerator::global()->bounded(bound)); };
}

TSlideSequencer::Outcome TSlideSequencer::Start(const Shower& show)
{
    m_failures = 0;
    if (m_files.isEmpty())
        return Outcome::Close;
    return ShowSlide(0, show);
}

TSlideSequencer::Outcome TSlideSequencer::ShowSlide(int index, const Shower& show)
{
    // A loop rather than a call per failed image, so a long run of missing files cannot
    // run the stack out.
    for (;;) {
        const int count = Count();
        if (count == 0)
            return Outcome::Close;
        // In random order the index passed in is replaced on each turn, also after a failure.
        if (m_random)
            index = m_pick(count);
        // With 5 files, index -1 becomes 4 and index 5 becomes 0.
        if (index < 0)
            index = count - 1;
        else if (index >= count)
            index = 0;
        m_index = index;
        if (show(m_files.at(index))) {
            m_failures = 0;
            return Outcome::Shown;
        }
        // With 3 files that all fail, the third failure closes; one success before that sets the
        // run back to 0.
        if (++m_failures >= FailureLimit())
            return Outcome::Close;
        index = m_index + 1;
    }
}

QRect SlideImageRect(QSize image, QSize area, bool centre, bool fit)
{
    if (image.isEmpty())
        return {};
    QSize size = image;
    if (fit) {
        // Only images larger than the area are reduced.
        const QSize box(area.width() < image.width() ? area.width() - 5 : image.width(),
                        area.height() < image.height() ? area.height() - 5 : image.height());
        // A 2000 by 1000 image in an 800 by 600 area gets a 795 by 595 box; an area side of 5
        // pixels or less leaves no box, hence 1 by 1.
        if (box != image)
            size = box.width() > 0 && box.height() > 0 ? ProportionalSize(image, box) : QSize(1, 1);
    }
    QPoint at(0, 0);
    if (centre)
        at = QPoint(qMax(0, int(std::lround(area.width() * 0.5 - size.width() * 0.5))),
                    qMax(0, int(std::lround(area.height() * 0.5 - size.height() * 0.5))));
    return QRect(at, size);
}
