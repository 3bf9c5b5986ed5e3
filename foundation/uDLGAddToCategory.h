#pragma once
// TfrmDLGAddToCategory: the category dialog behind "add to category", "add to checked
// categories", "add to the last used categories" and "delete from categories". On the left
// the categories as check lists on two pages ("All", with a filter, and "Recent"), with
// commands to add and delete a category and to check all, none or the inverse; on the right
// the files the command works on, which the user may add to, edit and thin out before OK
// (one file has its own row at the bottom instead). The caller runs the operation on the
// checked names of the page shown and the files as the dialog leaves them. Adding or
// deleting a category acts on the files at once.
//
// The dialog keeps its file panel width and page in the main settings ([Dialogs]) whenever
// it closes, and takes the width back when it opens.
#include <QDialog>
#include <functional>
#include <optional>

class IHost;
class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QWidget;

// The four uses of the dialog: they differ in caption, which file area shows, and what is
// remembered per caller (see RunCategoryDialog).
enum class CategoryDialogMode { AddFile, AddFiles, AddToLast, DeleteFiles };

class TfrmDLGAddToCategory : public QDialog {
    Q_OBJECT
public:
    // categoryFile: the category name list (Categories.lst); categoriesDir: where the
    // category files are.
    // host: the program's services (the default file pickers).
    TfrmDLGAddToCategory(IHost& host, const QString& categoryFile, const QString& categoriesDir,
                         QWidget* parent = nullptr);

    // Caption, title, glyph and file area of the mode; an empty title takes the mode's own.
    void SetMode(CategoryDialogMode mode, const QString& title = QString());
    CategoryDialogMode Mode() const { return m_mode; }
    // Fills "All" from the name list (lines that are no valid name are skipped, see
    // Warnings()) and "Recent" from the names given.
    void LoadCategories(const QStringList& recent);
    // Checks the "All" rows whose names are given (ignoring letter case).
    void SetChecked(const QStringList& names);
    // Lists the files (each once, ignoring letter case); in AddFile mode the first one goes
    // to the file row.
    void SetFiles(const QStringList& files);
    // The checked names of the page shown ("Recent" or "All").
    QStringList CheckedNames() const;
    // The checked names of the "All" page (what is remembered).
    QStringList CheckedAllNames() const;
    // The files the operation works on: the file row in AddFile mode, else the file list.
    QStringList Files() const;
    int CatPage() const;
    void SetCatPage(int page);
    // Width in pixels of the file panel.
    int FilesWidth() const;
    void SetFilesWidth(int width);

    // Category commands.
    void actCatAddExecute();
    void actCatDeleteExecute();
    void actSelectAllExecute();
    void actSelectNoneExecute();
    void actSelectInvertExecute();
    void ApplyFilter(const QString& text);

    // File commands (the file panel's tool bar and menu).
    void actFileAddExecute();
    void actFileAddMultiExecute();
    void actFileAddDirExecute();
    void actFileEditExecute();
    void actFileDeleteExecute();
    void actFileClearExecute();
    void actFileSelectAllExecute();
    void actFileSelectNoneExecute();
    void actFileSelectInvertExecute();
    // Browses for the file of the file row (AddFile mode).
    void btnBrowseClick();

    // Start folder of the file choosers; the folder of each file or folder chosen is kept
    // here for the caller to remember.
    QString LastDocumentDir;

    // Questions and messages; tests answer them. Ask returns a QMessageBox button. The file
    // and folder pickers are the host's.
    std::function<QString(const QString& caption, const QString& prompt)> InputText;
    std::function<int(const QString& question)> Ask;
    std::function<void(const QString& text)> Warn;
    QStringList Warnings() const { return m_warnings; }

    QLabel* lblGlyph;
    QLabel* lblTitle;
    QTabWidget* pcCats;
    QLineEdit* txtFilter;
    QStackedWidget* nbAll;
    QListWidget *lvCats, *lvFilter, *lvRecent, *lvFiles;
    QWidget* pnlFiles;
    QWidget* pnlFilename;
    QLineEdit* feFilename;
    QSplitter* splitter;

protected:
    // Every way of closing ends here: the panel width and page are remembered.
    void done(int result) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* shownList() const;
    void warn(const QString& text);
    int ask(const QString& question);
    bool isListed(const QString& file) const;
    bool addFileRow(const QString& file);
    void rememberFolderOf(const QString& path);
    QString startFolder() const;
    IHost& m_host;
    QString m_categoryFile, m_categoriesDir;
    QStringList m_warnings;
    CategoryDialogMode m_mode = CategoryDialogMode::AddFiles;
    int m_filesWidth = 444;
};

// The dialog run for one of the category commands. `Checked` are the names remembered for
// the command; `Recent` the recent categories. `Section` is the caller's section of the main
// settings (empty: "Dialogs_AddCategories", or "Dialogs_DeleteCategories" for deleting);
// the dialog takes its page and file panel width from there where the mode remembers them
// and stores them there on OK.
struct TCategoryDialogRequest {
    CategoryDialogMode Mode = CategoryDialogMode::AddFiles;
    QString Title;
    QStringList Files;
    QStringList Checked;
    QStringList Recent;
    QString CategoryFile, CategoriesDir;
    QString Section;
    QString LastDocumentDir;
};

// What the user left on OK.
struct TCategoryDialogResult {
    QStringList Checked;     // checked names of the page shown: the categories to work on
    QStringList Remembered;  // checked names of the "All" page: what the caller remembers
    QStringList Files;       // the files as edited in the dialog
    int CatPage = 0;
    QString LastDocumentDir;
};

QString DefaultCategorySection(CategoryDialogMode mode);

// Runs the dialog; nothing on Cancel. `exec` runs it (tests); by default it is modal.
std::optional<TCategoryDialogResult> RunCategoryDialog(IHost& host, const TCategoryDialogRequest& request, QWidget* parent,
                                                       const std::function<int(QDialog&)>& exec = {});
