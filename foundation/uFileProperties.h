#pragma once
// The file-properties window: the desktop's own where its file manager offers one, else a
// small dialog of ours. GUI thread.
#include <QString>

enum class FilePropertiesShown { Nothing, FileManager, OwnDialog };
// For an existing file: the file manager's properties window over D-Bus, else our own
// properties dialog (modal). Nothing for a missing file.
FilePropertiesShown ShowFileProperties(const QString& fileName);
