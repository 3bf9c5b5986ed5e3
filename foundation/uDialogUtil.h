#pragma once
// Small pieces shared by the modal dialogs of the foundation: modal results, the OK/Cancel
// button panel and file-dialog filter conversion.
#include <QString>

#include "uAnswer.h"

class QDialog;
#include <QDialogButtonBox>
class QWidget;

// Modal results as callers compare them.
constexpr int mrNone = 0;
constexpr int mrOK = 1;
constexpr int mrCancel = 2;
constexpr int mrYes = TAnswer::Yes;  // the yes/no codes of uAnswer.h
constexpr int mrNo = TAnswer::No;

// An OK/Cancel button box whose buttons end the dialog with mrOK / mrCancel.
QDialogButtonBox* MakeOkCancelPanel(QDialog* dlg);

// Converts a filter in the stored form "Name|*.a;*.b|Other|*.c" into a Qt file-dialog filter
// ("Name (*.a *.b);;Other (*.c)"). A text without "|" is taken as a plain Qt filter.
QString FilterToQt(const QString& filter);

// The parent for a new modal dialog: the host's main window, if any.
QWidget* DialogParent();

// Restores a minimised window, centres it on its screen (same size), raises and focuses it.
void BringWindowToFront(QWidget* window);
