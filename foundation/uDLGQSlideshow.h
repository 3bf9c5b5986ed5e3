#pragma once
// Quick slide-show setup: the interval in seconds.
#include <QDialog>
#include <optional>

class QSpinBox;

class TfrmDLGQSlideshow : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGQSlideshow(QWidget* parent = nullptr);
    QSpinBox* seInterval;
};

// Seconds (1 .. 360) on OK; no value on Cancel.
std::optional<int> TryAskSlideShowInterval(int seconds);
// As above with -1 for Cancel.
int AskSlideShowInterval(int seconds);
