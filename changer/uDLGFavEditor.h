#pragma once
// The favourites editor: the rows are a working copy of Fav.ivList with the properties of
// each image, read in the background by the file-list model; only OK, "Save and Close" and "Save" write the file.
#include <QDialog>
#include <QStringList>

#include <functional>

#include "foundation/uAnswer.h"

class IHost;
class QAction;
class TFileListView;

namespace murl {

class TfrmDLGFavorites : public QDialog {
    Q_OBJECT
public:
    // favList: the program's favourites, reloaded from the file after each save; host: the
    // program's services (its file pickers).
    TfrmDLGFavorites(IHost& host, const QString& favFile, QStringList* favList, QWidget* parent = nullptr);

    void LoadList();
    void SaveList();
    // Adds a row for an existing image file not listed yet; false when skipped.
    bool AddFavouriteRow(const QString& path);
    bool IsListed(const QString& path) const;
    QStringList RowPaths() const;

    // Answers the questions (6 yes, 7 no); default: the question box.
    std::function<TAnswer(const QString&)> Ask;
    std::function<void()> OnAbout;

    void actContentAddExecute();
    void actContentAddDirExecute();
    void actContentEditExecute();
    void actContentImportExecute();
    // Writes the rows into a list file, merged into an existing one when asked.
    void ExportTo(const QString& file);
    void actContentExportExecute();
    void actContentDeleteExecute();
    void actContentClearExecute();
    // Selects the rows whose file is missing; returns their number.
    int actContentCheckExecute();

    TFileListView* lvListView;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* addAction(const QString& caption, const QKeySequence& key, const char* icon,
                       const std::function<void()>& run);
    IHost& m_host;
    // Keeps the rows in the order of the sort column, as new rows arrive too.
    void resort();
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QString m_favFile;
    QStringList* m_favList;
};

}  // namespace murl
