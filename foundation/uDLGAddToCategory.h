#pragma once
// TfrmDLGAddToCategory: the category dialog behind "add to category", "add to checked
// categories", "add to the last used categories" and "delete from categories". On the left
// the categories as check lists on two pages ("All", with a filter, and "Recent"), with
// commands to add and delete a category and to check all, none or the inverse; on the right
// the files the command works on. The caller runs the operation on the checked names of the
// page shown (CheckedNames). Adding or deleting a category acts on the files at once.
#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QTabWidget;
class QWidget;

class TfrmDLGAddToCategory : public QDialog {
    Q_OBJECT
public:
    // categoryFile: the category name list (Categories.lst); categoriesDir: where the
    // category files are.
    TfrmDLGAddToCategory(const QString& categoryFile, const QString& categoriesDir, QWidget* parent = nullptr);

    // Caption and title; deleting shows the delete glyph.
    void SetMode(const QString& title, bool deleting, bool showFiles);
    // Fills "All" from the name list (lines that are no valid name are skipped, see
    // Warnings()) and "Recent" from the names given.
    void LoadCategories(const QStringList& recent);
    // Checks the "All" rows whose names are given (ignoring letter case).
    void SetChecked(const QStringList& names);
    void SetFiles(const QStringList& files);
    // The checked names of the page shown ("Recent" or "All").
    QStringList CheckedNames() const;
    // The checked names of the "All" page (what is remembered).
    QStringList CheckedAllNames() const;
    QStringList Files() const;
    int CatPage() const;
    void SetCatPage(int page);

    // Category commands.
    void actCatAddExecute();
    void actCatDeleteExecute();
    void actSelectAllExecute();
    void actSelectNoneExecute();
    void actSelectInvertExecute();
    void ApplyFilter(const QString& text);

    // Questions and messages; tests answer them.
    std::function<QString(const QString& caption, const QString& prompt)> InputText;
    std::function<int(const QString& question)> Ask;
    std::function<void(const QString& text)> Warn;
    QStringList Warnings() const { return m_warnings; }

    QLabel* lblTitle;
    QTabWidget* pcCats;
    QLineEdit* txtFilter;
    QStackedWidget* nbAll;
    QListWidget *lvCats, *lvFilter, *lvRecent, *lvFiles;
    QWidget* pnlFiles;

private:
    QListWidget* shownList() const;
    void warn(const QString& text);
    QString m_categoryFile, m_categoriesDir;
    QStringList m_warnings;
};

// The dialog run for one of the category commands: the names the user left checked on OK,
// nothing on Cancel. `checked` are the names remembered for the command; `recent` the recent
// categories.
struct TCategoryDialogRequest {
    QString Title;
    bool Deleting = false;
    QStringList Files;
    QStringList Checked;
    QStringList Recent;
    QString CategoryFile, CategoriesDir;
};
std::optional<QStringList> RunCategoryDialog(const TCategoryDialogRequest& request, QWidget* parent,
                                             const std::function<int(QDialog&)>& exec = {});
