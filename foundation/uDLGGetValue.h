#pragma once
// Yes/no tick box and scroll-bar value input, on two pages of one form.
#include <QDialog>
#include <optional>

class QCheckBox;
class QLabel;
class QScrollBar;
class QStackedWidget;

class TfrmDLGGetValue : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGGetValue(QWidget* parent = nullptr);
    QStackedWidget* nbSelector;
    QLabel* lblValue1;
    QCheckBox* chkValue;
    QLabel* lblValue3;
    QLabel* stValue;
    QScrollBar* sbValue;
};

// The tick box's state on OK; no value on Cancel.
std::optional<bool> TryAskBoolean(const QString& caption, const QString& checkText);
bool AskBoolean(const QString& caption, const QString& checkText);
// The bar's position (0 .. maximum) on OK; no value on Cancel.
std::optional<int> TryAskScrollBarValue(const QString& caption, int maximum);
// As above with -1 for Cancel.
int AskScrollBarValue(const QString& caption, int maximum);
