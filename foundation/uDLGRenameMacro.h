#pragma once
// Editor of "{...}" file-name patterns; a menu inserts the known macros.
#include <QDialog>
#include <QList>
#include <QStringList>

class QMenu;
class QPlainTextEdit;
class QToolButton;

// One group of the macro menu: a sub-menu when Title is set, else entries in the menu itself.
struct TMacroMenuGroup {
    QString Title;
    QStringList Macros;
};

// The macro groups the editor offers.
QList<TMacroMenuGroup> RenameMacroMenu();

class TfrmDLGRenameMacro : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGRenameMacro(const QList<TMacroMenuGroup>& groups, QWidget* parent = nullptr);
    // Replaces the memo's selection (or inserts at the caret) with the text.
    void InsertMacro(const QString& macro);

    QPlainTextEdit* memMacroText;
    QToolButton* btnMacroDropper;
    QToolButton* btnClear;
    QMenu* popMacros;

public slots:
    void btnClearClick();

protected:
    bool eventFilter(QObject* obj, QEvent* e) override;
};

// On OK the memo's text; on Cancel an empty text. An empty caption keeps the dialog's own.
QString ShowRenameMacroEditor(const QString& caption, const QString& pattern);
