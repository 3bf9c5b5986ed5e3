#pragma once
// Names handed to the program from outside (its command line, a drop from a file manager) as
// the system holds them: a file name whose bytes are not UTF-8 keeps them (see
// foundation/uNativePath.h), where Qt's own decoding would turn them into U+FFFD.
#include <QByteArray>
#include <QStringList>

class QMimeData;

// argv[1] .. argv[argc - 1].
QStringList ArgumentsFromArgv(int argc, const char* const* argv);
// The process's current folder.
QString CurrentFolder();
// The local paths of a "text/uri-list" (lines of "file://" addresses, percent-encoded bytes);
// other addresses and comment lines are left out.
QStringList PathsFromUriList(const QByteArray& uriList);
// The local paths a drop carries: from its raw address list when it has one, else Qt's.
QStringList DroppedPaths(const QMimeData& mime);
