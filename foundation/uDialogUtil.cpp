/*
 * Supplies modal dialogs with a button panel, a filter converter and a parent window, and brings a
 * window to the front.
 */
#include "uDialogUtil.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

#include "uHost.h"

QDialogButtonBox* MakeOkCancelPanel(QDialog* dlg)
{
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    // done ends the dialog with the code directly, so an accept override in the dialog is not run
    // by this button.
    QObject::connect(box->button(QDialogButtonBox::Ok), &QPushButton::clicked, dlg, [dlg] { dlg->done(mrOK); });
    QObject::connect(box->button(QDialogButtonBox::Cancel), &QPushButton::clicked, dlg, [dlg] { dlg->done(mrCancel); });
    return box;
}

QString FilterToQt(const QString& filter)
{
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Names and patterns are taken in pairs, and a last name without patterns is dropped:
    // "A|*.a;*.b|B" gives "A (*.a *.b)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns)
            p = p.trimmed();
        out << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), patterns.join(QLatin1Char(' ')));
    }
    return out.join(QStringLiteral(";;"));
}

QWidget* DialogParent()
{
    return Host().ParentWidget();
}

void BringWindowToFront(QWidget* window)
{
    if (!window)
        return;
    // Restoring comes first, so that the frame measured below is that of the normal window.
    if (window->isMinimized())
        window->showNormal();
    if (QScreen* screen = window->screen()) {
        const QRect avail = screen->availableGeometry();
        const QRect frame = window->frameGeometry();
        window->move(avail.center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
    window->show();
    window->raise();
    window->activateWindow();
    window->setFocus();
}
