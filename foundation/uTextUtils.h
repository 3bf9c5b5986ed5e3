#pragma once
// Free text routines shared by every part of the system: URL splitting, case-insensitive
// replacing, file-name-safe texts, bar-joined records, CSV lines, number/size/time texts,
// GUID texts and shortened paths for display. None keeps state; all are thread-safe.
//
// Positions (NthPos, CopyRangeTrim, CopyTrim) count from 1; 0 means "none".
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QStringList>
#include <QtGlobal>

struct TURLParts {
    QString protocol, user, password, host, port, path;
};

// URLs. Scheme names ignore letter case; SplitURL gives the protocol in lower case.
TURLParts SplitURL(const QString& url);
// Trimmed text up to and including the first ":", empty when there is none ("about:", "http:").
QString GetURLScheme(const QString& text);
QString GetURLHost(const QString& url);
// Trimmed path of the URL up to, not including, its last "/".
QString GetURLFolder(const QString& url);
// Trimmed text after the path's last "/", up to and including a "?" when there is one.
QString GetURLDocument(const QString& url);
// n >= 1: position of the n-th (overlapping) occurrence, greater than text.length() when
// there are fewer; n == -1: position of the last occurrence, 0 when none; n == 0: 0.
int NthPos(const QString& sub, const QString& text, int n);
// Turns "\" separators of stored or typed relative paths into "/", the separator used in memory.
QString SlashesToBackslashes(const QString& text);

// Texts.
// Every occurrence of find replaced, letter case ignored; an empty find changes nothing.
QString ReplaceAllText(const QString& text, const QString& find, const QString& replacement);
// As ReplaceAllText, but only the first occurrence unless bit 0 of flags is set.
QString ReplaceTextWithFlags(const QString& text, const QString& find, const QString& replacement,
                             int flags);
// Trimmed characters from position start to end inclusive; empty when end < start.
QString CopyRangeTrim(const QString& text, int start, int end);
// Removes " * ? < > | tab LF CR; keeps "\", "/" and ":".
QString StripInvalidFileChars(const QString& text);
QString StripLineBreaks(const QString& text);
// First n characters followed by "..." when the text is longer than n.
QString ShortenText(const QString& text, int n);
// A path of at least n characters becomes its first 15 characters, ".../", the name of the
// folder holding the file, "/" and the file name.
QString ShortenPath(const QString& path, int n);
// Name of the folder holding a file, or of the folder itself for "dir/"; empty without a "/".
QString LastFolderName(const QString& path);
// The path with a trailing "/" ensured; empty for an empty path.
QString EnsureTrailingBackslash(const QString& path);
// For a non-empty text: clears the list and fills it with the pieces between separators
// (inner empty pieces kept, a final empty piece dropped). An empty text leaves the list as is.
// This is how every BarJoinedLine record is read.
void SplitByChar(QStringList& list, const QString& text, QChar separator);
// Clears the list and fills it with the comma-separated fields of one CSV line.
void ParseCSVLine(QStringList& list, const QString& line);

// Numbers, sizes, times and identifiers.
// "," before every group of three digits, whatever the locale; sign in front.
QString IntToStrThousands(qint64 value);
// "1024 bytes", "1.00 Kb", ... "Tb" (two decimals in the locale's decimal separator).
QString FormatByteSize(quint64 size);
// "100.0B", "1.5KiB", ... "EiB" (decimal point ".").
QString FormatByteSizeIEC(double size);
// "hh:mm:ss.ms" with hours modulo 24 and at least two digits of milliseconds.
QString FormatMilliseconds(quint32 ms);
// A new GUID in braces, upper case: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
QString NewGUIDString();

// Lossless UTF-8: bytes that are not part of a valid UTF-8 sequence become the code units
// U+DC80..U+DCFF (one per byte) and go back to the same byte, so any byte string (a file
// name, a line of a list file) survives decoding and encoding unchanged. The one codec for
// file names and stored text whose bytes must be kept.
QString DecodeUtf8Lossless(const char* s, qsizetype n);
inline QString DecodeUtf8Lossless(const QByteArray& bytes) { return DecodeUtf8Lossless(bytes.constData(), bytes.size()); }
void AppendUtf8Lossless(QByteArray& out, QStringView s);
QByteArray EncodeUtf8Lossless(QStringView s);

// number as text padded with zeros: to two digits when twoDigit, else to three.
QString ZeroPadNumber(int number, bool twoDigit);

// The text cut to limit characters followed by "..." when it is longer; the text itself when
// limit is 0 or less. A character is never cut in half.
QString TruncateWithEllipsis(const QString& text, int limit);
