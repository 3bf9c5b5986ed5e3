#pragma once
// Recent-path lists of the main settings file, as plain list operations.
#include <QString>
#include <QStringList>
#include <functional>

// The list after adding item at the top: a listed entry (letter case ignored) moves up with
// its stored spelling; local entries that no longer exist are dropped (addresses with an
// http:, https:, about:, image:, file: or ftp: scheme always stay); at most limit entries.
QStringList MRUListAdd(const QStringList& list, const QString& item, int limit,
                       const std::function<bool(const QString&)>& exists);

// The list after moving a category name to the top; the name loses its folder and ".ivList"
// (as the list routines name categories, so "St. Louis.ivList" is "St. Louis").
QStringList RecentCategoryAdd(const QStringList& list, const QString& category);

// Menu caption of a recent entry: itself when it has a scheme, else shortened to 50 characters.
QString RecentCaption(const QString& entry);
